#pragma once
// The window's load and unload: restoring and storing the window position and
// the frequency, the caption, and taking a frequency from the command line.
#include <cstdint>
#include <string_view>

class Form1;

// Runs once, before the window is first shown. commandLine is every argument
// after the program's name, joined by single spaces.
void Form_Load(Form1& f, std::string_view commandLine);

// Stores the position and the frequency; the toolkit then ends the process.
void Form_Unload(Form1& f, std::int16_t& cancel);
