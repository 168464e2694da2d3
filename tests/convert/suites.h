// SPDX-License-Identifier: MIT
#pragma once
// The test classes of the conversion library, each run by main.cpp in turn.

int RunCodeFormsTests(int argc, char** argv);
int RunEncoderTests(int argc, char** argv);
int RunDecoderTests(int argc, char** argv);
int RunRoundTripTests(int argc, char** argv);
int RunRawCodesTests(int argc, char** argv);
