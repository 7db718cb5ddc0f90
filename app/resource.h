// resource.h — the application's template, control and icon numbers.
#pragma once

constexpr unsigned IDD_MAIN = 102;
constexpr unsigned IDR_MAINFRAME = 128;  // the application icon
constexpr int IDC_STATUS = 1002;
