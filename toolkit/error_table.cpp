// error_table.cpp — the message format of every error code.
//
//   ErrorFormat(code)   the format for code 0 to 88; each takes at most one "%s"
//
// The codes recorded on the main roads (33 to 35, 41, 42, 45, 51, 52, 58, 69 to 73, 86,
// 88) keep the texts users and scripts know; the others name their cause plainly.
#include "toolkit/error_state.h"

namespace {

// The position in the list is the code: the numbers in the margin are only comments, so an entry
// inserted or dropped in the middle shifts the text of every code after it. A new code goes at the
// end, together with a larger kErrorCodeCount. An entry too many does not compile, but one too few
// leaves a null pointer at the end, which FormatMessage would hand to strstr. FormatMessage
// replaces the first "%s" by splicing strings, not through printf, so a second "%s" would be shown
// as it stands. Codes 0 and 88 have no slot, and the caller's argument is dropped for them.
constexpr const char* kFormats[kErrorCodeCount] = {
    /*  0 */ "Success - No error.",
    /*  1 */ "Invalid argument given to %s",
    /*  2 */ "No bitmap given to %s",
    /*  3 */ "Invalid bitmap given to %s",
    /*  4 */ "Unsupported bit depth in %s",
    /*  5 */ "Invalid image size in %s",
    /*  6 */ "Invalid page number: %s",
    /*  7 */ "Invalid resolution in %s",
    /*  8 */ "Invalid colour table in %s",
    /*  9 */ "Operation cancelled: %s",
    /* 10 */ "Not implemented: %s",
    /* 11 */ "Invalid rectangle in %s",
    /* 12 */ "Invalid handle given to %s",
    /* 13 */ "Unable to lock memory in %s",
    /* 14 */ "Buffer too small in %s",
    /* 15 */ "Invalid parameter value: %s",
    /* 16 */ "Settings file error: %s",
    /* 17 */ "Trace log error: %s",
    /* 18 */ "Clipboard error: %s",
    /* 19 */ "Printing error: %s",
    /* 20 */ "Scanner error: %s",
    /* 21 */ "Scanner not found: %s",
    /* 22 */ "Scanner busy: %s",
    /* 23 */ "Paper jam: %s",
    /* 24 */ "No paper in the feeder: %s",
    /* 25 */ "Scan cancelled by the user: %s",
    /* 26 */ "Device error: %s",
    /* 27 */ "Timed out waiting for %s",
    /* 28 */ "Display error: %s",
    /* 29 */ "Drawing error in %s",
    /* 30 */ "Window error: %s",
    /* 31 */ "Font error: %s",
    /* 32 */ "Path too long: %s",
    /* 33 */ "File or folder not found: %s",
    /* 34 */ "Unable to access file '%s'",
    /* 35 */ "Not enough memory or internal error while processing: %s",
    /* 36 */ "Unable to create file '%s'",
    /* 37 */ "Error writing file: %s",
    /* 38 */ "Disk full while writing %s",
    /* 39 */ "File already exists: %s",
    /* 40 */ "Invalid file name: %s",
    /* 41 */ "TIFF error: %s",
    /* 42 */ "%s",
    /* 43 */ "JPEG error: %s",
    /* 44 */ "PNG error: %s",
    /* 45 */ "Error reading file: %s",
    /* 46 */ "GIF error: %s",
    /* 47 */ "BMP error: %s",
    /* 48 */ "DCX or PCX error: %s",
    /* 49 */ "Unexpected end of file: %s",
    /* 50 */ "File is damaged: %s",
    /* 51 */ "Cannot read %s - unknown or unsupported format.",
    /* 52 */ "Image of wrong type given to %s",
    /* 53 */ "Page not found: %s",
    /* 54 */ "Unsupported compression: %s",
    /* 55 */ "Unsupported colour space: %s",
    /* 56 */ "Image too large: %s",
    /* 57 */ "Image is empty: %s",
    /* 58 */ "Failure: %s",
    /* 59 */ "Cannot write %s - unsupported format.",
    /* 60 */ "Compression error: %s",
    /* 61 */ "Decompression error: %s",
    /* 62 */ "Barcode error: %s",
    /* 63 */ "Text recognition error: %s",
    /* 64 */ "Licence error: %s",
    /* 65 */ "Component not available: %s",
    /* 66 */ "Version mismatch: %s",
    /* 67 */ "Toolkit not attached: %s",
    /* 68 */ "Thread error: %s",
    /* 69 */ "PDF Password not supplied or incorrect (%s)",
    /* 70 */ "Cannot read PDF: Unsupported feature (%s)",
    /* 71 */ "This PDF format is not supported. %s",
    /* 72 */ "Cannot read PDF, looks invalid. (%s)",
    /* 73 */ "Error (de)compressing PDF data. %s",
    /* 74 */ "PDF page holds no image: %s",
    /* 75 */ "PDF page out of range: %s",
    /* 76 */ "PDF font error: %s",
    /* 77 */ "PDF write error: %s",
    /* 78 */ "Conversion error: %s",
    /* 79 */ "Colour profile error: %s",
    /* 80 */ "Metadata error: %s",
    /* 81 */ "Rotation error: %s",
    /* 82 */ "Scaling error: %s",
    /* 83 */ "Cropping error: %s",
    /* 84 */ "Threshold error: %s",
    /* 85 */ "Filter error: %s",
    /* 86 */ "Quill: %s",
    /* 87 */ "Quill not initialised: %s",
    /* 88 */ "Quill cannot process image, invalid DPI",
};

// Keeps a slot so that the caller's argument still reaches the user. The number itself is not in
// the text; it stays in the code field of the entry or record.
constexpr const char* kUnknownCodeFormat = "Unknown error: %s";

}  // namespace

// The result points to a string literal, so it is never null, stays valid for the whole run and
// must not be freed. The table is constant, which lets Record build its message before it takes
// the error lock.
const char* ErrorFormat(int code)
{
    // Codes arrive as plain int, so values outside ErrorCode can get here. 88 is the last index;
    // 89 and -1 both take the fallback.
    if (code < 0 || code >= kErrorCodeCount)
        return kUnknownCodeFormat;
    // Code 34 with "a.tif" becomes "Unable to access file 'a.tif'" in FormatMessage.
    return kFormats[code];
}
