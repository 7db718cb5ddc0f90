// report_lines.cpp — a page's JSON object and its human lines.
#include "cli/report_lines.h"

#include <cjson/cJSON.h>

#include <memory>

namespace {

using JsonTree = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

// The caller owns the returned object until cJSON_AddItemToObject hands it to a parent, which then
// frees it with the tree.
cJSON* errorObject(int code, const std::string& text) {
    cJSON* error = cJSON_CreateObject();
    cJSON_AddNumberToObject(error, "code", code);
    cJSON_AddStringToObject(error, "text", text.c_str());
    return error;
}

// A page count of 0 or less leaves out the "/total" part: page 2 of 3 gives "page 2/3", page 1
// with a count of 0 gives "page 1".
std::string pageLabel(const PageReport& report) {
    std::string label = report.file + " page " + std::to_string(report.page);
    if (report.pages > 0)
        label += "/" + std::to_string(report.pages);
    return label;
}

std::string imageText(const ImageSummary& image) {
    return std::to_string(image.depth) + "-bit " + std::to_string(image.width) + " x " + std::to_string(image.height);
}

}  // namespace

std::string JsonLine(const PageReport& report) {
    JsonTree root(cJSON_CreateObject(), cJSON_Delete);
    cJSON_AddStringToObject(root.get(), "file", report.file.c_str());
    cJSON_AddNumberToObject(root.get(), "page", report.page);
    cJSON_AddNumberToObject(root.get(), "pages", report.pages);
    cJSON_AddStringToObject(root.get(), "before", report.beforeInfo.c_str());
    cJSON_AddStringToObject(root.get(), "after", report.afterInfo.c_str());
    cJSON_AddNumberToObject(root.get(), "ms", report.milliseconds);
    // cJSON_Parse gives null for text that is not JSON, so such text drops the member and leaves
    // the rest of the line intact. A parsed tree passes to root and must not be deleted here.
    if (cJSON* result = cJSON_Parse(report.resultText.c_str()))
        cJSON_AddItemToObject(root.get(), "result", result);
    if (report.failed())
        cJSON_AddItemToObject(root.get(), "error", errorObject(report.errorCode, report.errorText));
    // Tested apart from failed(), so "error" and "engine_error" can stand in the same object.
    if (report.engineErrorCode != 0)
        cJSON_AddItemToObject(root.get(), "engine_error", errorObject(report.engineErrorCode, report.engineErrorText));

    // The printed text is a separate heap buffer that JsonTree does not cover: it is copied into
    // the string first, then released with cJSON_free. A failed print gives null, and the line
    // becomes "{}".
    char* printed = cJSON_PrintUnformatted(root.get());
    std::string line = printed ? printed : "{}";
    cJSON_free(printed);
    return line;
}

std::string SummaryLine(const PageReport& report) {
    return pageLabel(report) + ": " + imageText(report.before) + " -> " + imageText(report.after) + ", " +
           std::to_string(report.milliseconds) + " ms";
}

std::string FailureLine(const PageReport& report) {
    // The stages are tested in running order, so the earliest one that failed is named. "not
    // written" is the fallback, so this is meant for failed reports only: a page both loaded and
    // processed gets it whatever happened.
    const char* why = !report.loaded ? "not loaded" : !report.processed ? "not processed" : "not written";
    std::string line = pageLabel(report) + ": " + why;
    if (!report.errorText.empty())
        line += ": " + report.errorText;
    return line;
}
