// pdf_stream.cpp — reading PDF stream data through qpdf, capped.
//
//   FinalCodec(dict)
//   CheckImageFilters(dict, error)
//   ReadDecodedStream(stream, cap, out)
//   ReadImageData(image, cap, data, error)
//   StreamImageRows(image, rowBytes, rows, onRow, damaged, error)
//
// The filter chain is read from /Filter and /DecodeParms (a name or an array each). The
// general filters are qpdf's business; DCT and CCITT may only end a chain, JBIG2 and JPX
// are refused by name. Data a stream holds beyond the cap is not read at all: the
// pipeline throws to stop qpdf, which qpdf reports as a failed read that we recognise.
// Filtered image data is read raw and decoded from a stream of a scratch document that
// holds it: qpdf then feeds its filters in one piece rather than in small reads from the
// file, and a new stream in the image's own document would make qpdf read every object.

#include "toolkit/readers/pdf_stream.h"

#include <qpdf/Buffer.hh>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "toolkit/error_state.h"

namespace {

// Raw data up to this size is decoded from memory; beyond it, straight from the file.
constexpr std::size_t kMaxWholeRawBytes = std::size_t{256} << 20;
constexpr std::size_t kMaxReservedRawBytes = std::size_t{64} << 20;

// Thrown to stop qpdf; it catches standard exceptions and reports a failed read.
struct CapReached : std::runtime_error {
    CapReached() : std::runtime_error("stream cap reached") {}
};

class CappedPipeline : public Pipeline {
public:
    CappedPipeline(std::string& out, std::size_t cap) : Pipeline("capped", nullptr), out_(out), cap_(cap) {}

    void write(unsigned char const* data, size_t len) override {
        const std::size_t room = cap_ - out_.size();
        out_.append(reinterpret_cast<const char*>(data), std::min(room, len));
        if (len > room) {
            reached_ = true;
            throw CapReached{};
        }
    }
    void finish() override {}
    bool reached() const { return reached_; }

private:
    std::string& out_;
    std::size_t cap_;
    bool reached_ = false;
};

// Cuts what qpdf writes into rows and hands over each complete row, straight from
// qpdf's buffer when a row lies whole in it; stops qpdf after the last row.
class RowPipeline : public Pipeline {
public:
    RowPipeline(std::size_t rowBytes, int rows, const std::function<void(int, const std::uint8_t*)>& onRow)
        : Pipeline("rows", nullptr), rowBytes_(rowBytes), rows_(rows), onRow_(onRow) {
        partial_.reserve(rowBytes);
    }

    void write(unsigned char const* data, size_t len) override {
        while (len > 0 && done_ < rows_) {
            if (partial_.empty() && len >= rowBytes_) {
                onRow_(done_++, data);
                data += rowBytes_;
                len -= rowBytes_;
                continue;
            }
            const std::size_t n = std::min(len, rowBytes_ - partial_.size());
            partial_.insert(partial_.end(), data, data + n);
            data += n;
            len -= n;
            if (partial_.size() == rowBytes_) {
                onRow_(done_++, partial_.data());
                partial_.clear();
            }
        }
        if (done_ == rows_)
            throw CapReached{};
    }
    void finish() override {}
    int rows() const { return done_; }

private:
    std::size_t rowBytes_;
    int rows_;
    const std::function<void(int, const std::uint8_t*)>& onRow_;
    std::vector<std::uint8_t> partial_;
    int done_ = 0;
};

struct Filter {
    std::string name;
    QPDFObjectHandle parms;
};

std::vector<Filter> FilterChain(QPDFObjectHandle dict) {
    std::vector<Filter> chain;
    QPDFObjectHandle filter = dict.getKey("/Filter");
    QPDFObjectHandle parms = dict.getKey("/DecodeParms");
    if (filter.isName()) {
        chain.push_back({filter.getName(), parms.isDictionary() ? parms : QPDFObjectHandle::newNull()});
    } else if (filter.isArray()) {
        for (int i = 0; i < filter.getArrayNItems(); ++i) {
            QPDFObjectHandle item = filter.getArrayItem(i);
            QPDFObjectHandle p = parms.isArray() ? parms.getArrayItem(i) : QPDFObjectHandle::newNull();
            chain.push_back({item.isName() ? item.getName() : std::string("?"), p});
        }
    }
    return chain;
}

// Predictor parameters a writer left out are the image's own: its rows are what the
// predictor runs over. (qpdf will not decode a predictor without /Columns at all.) They
// are written in memory only; a document is opened afresh for each page.
void CompletePredictorParms(QPDFObjectHandle dict) {
    auto complete = [&dict](QPDFObjectHandle parms) {
        if (!parms.isDictionary() || !parms.getKey("/Predictor").isInteger() ||
            parms.getKey("/Predictor").getIntValue() <= 1)
            return;
        if (!parms.hasKey("/Columns") && dict.getKey("/Width").isInteger())
            parms.replaceKey("/Columns", dict.getKey("/Width"));
        if (!parms.hasKey("/BitsPerComponent") && dict.getKey("/BitsPerComponent").isInteger())
            parms.replaceKey("/BitsPerComponent", dict.getKey("/BitsPerComponent"));
    };
    QPDFObjectHandle parms = dict.getKey("/DecodeParms");
    if (parms.isArray()) {
        for (int i = 0; i < parms.getArrayNItems(); ++i)
            complete(parms.getArrayItem(i));
    } else {
        complete(parms);
    }
}

PdfCodec CodecOf(const std::string& name) {
    if (name == "/DCTDecode" || name == "/DCT")
        return PdfCodec::kDct;
    if (name == "/CCITTFaxDecode" || name == "/CCF")
        return PdfCodec::kCcitt;
    return PdfCodec::kNone;
}

bool IsRefusedCodec(const std::string& name) { return name == "/JBIG2Decode" || name == "/JPXDecode"; }

// Pipes the stream's data decoded to `level`; false when reading or a filter failed or the
// pipeline stopped qpdf. qpdf catches failures itself for data it reads from the file,
// but lets them through for data held in memory.
bool Pipe(QPDFObjectHandle stream, Pipeline& pipeline, qpdf_stream_decode_level_e level) {
    try {
        return stream.pipeStreamData(&pipeline, nullptr, 0, level, true, false);
    } catch (const std::exception&) {
        return false;
    }
}

// Without a pipeline qpdf only says whether it can decode the stream's filters.
bool Decodable(QPDFObjectHandle stream) {
    bool filterable = false;
    stream.pipeStreamData(nullptr, &filterable, 0, qpdf_dl_specialized, true, false);
    return filterable || FilterChain(stream.getDict()).empty();
}

// Pipes the stream with the general filters decoded. Returns false when a filter is
// one qpdf does not decode (`unsupported`) or when decoding failed before the cap.
bool PipeCapped(QPDFObjectHandle stream, std::size_t cap, std::string& out, bool& capped, bool& unsupported) {
    unsupported = !Decodable(stream);
    if (unsupported)
        return false;
    CappedPipeline pipeline(out, cap);
    const bool ok = Pipe(stream, pipeline, qpdf_dl_specialized);
    capped = pipeline.reached();
    return ok || capped;
}

// The stream's declared length, or 0 when it does not say.
std::size_t DeclaredLength(QPDFObjectHandle stream) {
    QPDFObjectHandle length = stream.getDict().getKey("/Length");
    return length.isInteger() && length.getIntValue() > 0 ? static_cast<std::size_t>(length.getIntValue()) : 0;
}

// The stream's bytes as stored, at most `cap` of them, read straight into `out`. Room for
// the declared length is made first (up to a bound, as the length may lie): growing the
// string as the data comes costs more than the read.
bool PipeRawCapped(QPDFObjectHandle stream, std::size_t cap, std::string& out, bool& capped) {
    out.reserve(std::min({DeclaredLength(stream), cap, kMaxReservedRawBytes}));
    CappedPipeline pipeline(out, cap);
    const bool ok = Pipe(stream, pipeline, qpdf_dl_none);
    capped = pipeline.reached();
    return ok || capped;
}

// Holds bytes, as a stream of a scratch document, for qpdf's filters to decode from memory.
// The bytes must outlive the object, and so must the file's document: indirect filter
// parameters are still read from it.
class ScratchStream {
public:
    ScratchStream(std::string& bytes, const std::vector<Filter>& chain) {
        scratch_.setSuppressWarnings(true);
        scratch_.emptyPDF();
        stream_ = scratch_.newStream();
        QPDFObjectHandle filters = QPDFObjectHandle::newArray();
        QPDFObjectHandle parms = QPDFObjectHandle::newArray();
        for (const Filter& f : chain) {
            filters.appendItem(QPDFObjectHandle::newName(f.name));
            parms.appendItem(f.parms);
        }
        auto data = std::make_shared<Buffer>(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size());
        stream_.replaceStreamData(data, filters, parms);
    }
    QPDFObjectHandle stream() const { return stream_; }

private:
    QPDF scratch_;
    QPDFObjectHandle stream_;
};

// Pipes the image's samples with its filters decoded. qpdf hands a stream's data from the
// file to its filters ten kilobytes at a time, which slows zlib's inflate by a fifth; the
// raw data is therefore read whole (when it is of a sane size) and decoded from memory.
bool PipeDecodedSamples(QPDFObjectHandle image, Pipeline& pipeline) {
    std::vector<Filter> chain = FilterChain(image.getDict());
    if (chain.empty() || DeclaredLength(image) > kMaxWholeRawBytes)
        return Pipe(image, pipeline, qpdf_dl_specialized);
    std::string raw;
    bool capped = false;
    if (!PipeRawCapped(image, kMaxWholeRawBytes, raw, capped) || capped)
        return Pipe(image, pipeline, qpdf_dl_specialized);
    ScratchStream copy(raw, chain);
    return Pipe(copy.stream(), pipeline, qpdf_dl_specialized);
}

std::string Shorten(const std::string& name) { return name.empty() || name[0] != '/' ? name : name.substr(1); }

std::string FilterNames(const std::vector<Filter>& chain) {
    std::string names;
    for (const Filter& f : chain)
        names += (names.empty() ? "" : " ") + Shorten(f.name);
    return names;
}

bool ReadThroughFilters(QPDFObjectHandle source, const std::vector<Filter>& chain, std::size_t cap, PdfImageData& data,
                        ReaderError& error) {
    bool unsupported = false;
    if (!PipeCapped(source, cap, data.bytes, data.capped, unsupported)) {
        if (unsupported) {
            error.set(kErrPdfUnsupported, "filter " + FilterNames(chain));
            return false;
        }
        data.damaged = true;
    }
    return true;
}

}  // namespace

PdfCodec FinalCodec(QPDFObjectHandle dict) {
    std::vector<Filter> chain = FilterChain(dict);
    return chain.empty() ? PdfCodec::kNone : CodecOf(chain.back().name);
}

bool ReadDecodedStream(QPDFObjectHandle stream, std::size_t cap, std::string& out) {
    bool capped = false, unsupported = false;
    return PipeCapped(stream, cap, out, capped, unsupported);
}

bool CheckImageFilters(QPDFObjectHandle dict, ReaderError& error) {
    std::vector<Filter> chain = FilterChain(dict);
    for (std::size_t i = 0; i < chain.size(); ++i) {
        if (IsRefusedCodec(chain[i].name)) {
            error.set(kErrPdfUnsupported, Shorten(chain[i].name) + " image");
            return false;
        }
        if (CodecOf(chain[i].name) != PdfCodec::kNone && i + 1 != chain.size()) {
            error.set(kErrPdfUnsupported, Shorten(chain[i].name) + " followed by another filter");
            return false;
        }
    }
    return true;
}

int StreamImageRows(QPDFObjectHandle image, std::size_t rowBytes, int rows,
                    const std::function<void(int, const std::uint8_t*)>& onRow, bool& damaged, ReaderError& error) {
    if (!CheckImageFilters(image.getDict(), error))
        return -1;
    CompletePredictorParms(image.getDict());
    if (!Decodable(image)) {
        error.set(kErrPdfUnsupported, "filter " + FilterNames(FilterChain(image.getDict())));
        return -1;
    }
    RowPipeline pipeline(rowBytes, rows, onRow);
    const bool ok = PipeDecodedSamples(image, pipeline);
    damaged = !ok && pipeline.rows() < rows;
    return pipeline.rows();
}

bool ReadImageData(QPDFObjectHandle image, std::size_t cap, PdfImageData& data, ReaderError& error) {
    if (!CheckImageFilters(image.getDict(), error))
        return false;
    CompletePredictorParms(image.getDict());
    std::vector<Filter> chain = FilterChain(image.getDict());
    if (!chain.empty() && CodecOf(chain.back().name) != PdfCodec::kNone) {
        data.codec = CodecOf(chain.back().name);
        data.codecParms = chain.back().parms;
        chain.pop_back();
        std::string raw;
        if (!PipeRawCapped(image, cap, raw, data.capped))
            throw QPDFExc(qpdf_e_unsupported, image.getOwningQPDF()->getFilename(), "", 0,
                          "error getting raw stream data");
        if (chain.empty()) {
            data.bytes = std::move(raw);
            return true;
        }
        // The raw bytes with the filters before the codec, decoded from memory.
        ScratchStream copy(raw, chain);
        return ReadThroughFilters(copy.stream(), chain, cap, data, error);
    }
    return ReadThroughFilters(image, chain, cap, data, error);
}
