// SPDX-License-Identifier: MIT
#include "expectedcodes.h"

#include "lines.h"

#include "tests/reference/codes.h"

// Encodes the input pane's lines with the reference encoder, in the form's radix.
std::vector<std::string> ExpectedCodes(const TForm1& form)
{
    return ReferenceEncodeLines(ReadLines(form.Memo1->lines()), form.radix());
}
