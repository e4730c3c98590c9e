// wcwidth, which the C run-time of Windows lacks and the text layer's
// character widths call. A stopgap given to that layer by the Windows
// build alone, until the text layer carries widths of its own.
#pragma once
#include <cwchar>

extern "C" int wcwidth(wchar_t c);
