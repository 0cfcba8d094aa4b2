// The text functions of Quillmore Notes, exported by notesfmt.dll.
#pragma once

#include <windows.h>

#ifdef NOTESFMT_BUILD
#define NOTESFMT_API extern "C" __declspec(dllexport)
#else
#define NOTESFMT_API extern "C" __declspec(dllimport)
#endif

// Counts the lines and words of Text.
NOTESFMT_API void WINAPI NotesCount(const wchar_t* text, int* lines, int* words);
// The library's version as "major.minor", from its version resource.
NOTESFMT_API const wchar_t* WINAPI NotesFormatVersion();
