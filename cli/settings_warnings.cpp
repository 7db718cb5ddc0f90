// settings_warnings.cpp — SettingsWarnings: the line run once on a 1 x 1 page;
// ShowSettingsWarnings.
//
// The page has a resolution, so a line that resamples is judged as it would be on a
// scan; a page this small gives no warning of its own (the one page-dependent warning is
// for a page that would grow too large). The result text is read as the bridge reads it:
// member names ignore case.
#include "cli/settings_warnings.h"

#include <cjson/cJSON.h>

#include "bridge/page_run.h"
#include "toolkit/unique_dib.h"

namespace {

constexpr double kProbeDpi = 300;
constexpr int kProbeGrey = 255;

HDIB probePage() {
    HDIB page = DIB_Allocate(8, 1, 1);
    if (!page)
        return nullptr;
    const unsigned char white = kProbeGrey;
    DIB_WriteRow(page, 0, &white);
    DIB_SetResolution(page, kProbeDpi, kProbeDpi);
    return page;
}

void readWarnings(const char* resultText, SettingsVerdict& verdict) {
    cJSON* root = cJSON_Parse(resultText);
    const cJSON* front = cJSON_GetObjectItem(root, "Front Side");
    const cJSON* warnings = cJSON_GetObjectItem(front, "Warnings");
    const cJSON* item = nullptr;
    if (cJSON_IsArray(warnings))
        cJSON_ArrayForEach(item, warnings) if (cJSON_IsString(item)) verdict.warnings.push_back(item->valuestring);
    verdict.truncated = cJSON_IsTrue(cJSON_GetObjectItem(root, "Truncated"));
    cJSON_Delete(root);
}

}  // namespace

bool ShowSettingsWarnings(const SettingsVerdict& verdict, bool strict, std::FILE* stream) {
    for (const std::string& warning : verdict.warnings)
        std::fprintf(stream, "tamblin-cli: settings: %s\n", warning.c_str());
    if (verdict.truncated)
        std::fputs("tamblin-cli: settings: more warnings than the engine's result text holds\n", stream);
    if (!strict || verdict.warnings.empty())
        return true;
    std::fputs("tamblin-cli: --strict: the settings line has warnings; no page was processed\n", stream);
    return false;
}

SettingsVerdict SettingsWarnings(const std::optional<std::string>& settings) {
    SettingsVerdict verdict;
    if (!settings)
        return verdict;
    HDIB page = probePage();
    quill::PageRun run;
    quill::RunPage(&page, settings->c_str(), run);
    UniqueDib owned(page);
    readWarnings(run.resultText, verdict);
    return verdict;
}
