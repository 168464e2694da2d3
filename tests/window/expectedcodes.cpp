// SPDX-License-Identifier: MIT
#include "expectedcodes.h"

#include "lines.h"

std::vector<std::string> ExpectedCodes(const TForm1& form)
{
    return convert::EncodeLines(ReadLines(form.Memo1->lines()), form.radix());
}
