#pragma once

#include <string>

// The interface's names and texts are wide strings; devices' names, paths and messages are UTF-8.

// Invalid bytes become U+FFFD.
std::wstring widened(const std::string& utf8);
// A character that is no Unicode scalar value becomes U+FFFD.
std::string narrowed(const std::wstring& text);
