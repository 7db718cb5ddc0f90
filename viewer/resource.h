// resource.h — the viewer's template and control numbers.
#pragma once

constexpr unsigned IDD_BEFORE_AFTER = 129;

constexpr int IDC_CLOSE = 2;  // the framework's cancel command
constexpr int IDC_PAGE_CAPTION = 1003;
constexpr int IDC_PANE_BEFORE = 1005;
constexpr int IDC_PANE_AFTER = 1006;
constexpr int IDC_FILE_LABEL = 1007;
constexpr int IDC_CHOOSE = 1008;
constexpr int IDC_PAGE_LABEL = 1009;
constexpr int IDC_PREV_PAGE = 1010;
constexpr int IDC_NEXT_PAGE = 1011;
constexpr int IDC_AFTER_INFO = 1012;
constexpr int IDC_BEFORE_INFO = 1013;
constexpr int IDC_SETTINGS = 1014;
