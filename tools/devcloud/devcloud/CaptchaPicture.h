#pragma once

#include <cstdint>
#include <string>

namespace devcloud {

// A captcha picture as a person meets one: the code's digits drawn as dark
// strokes, each a little turned, raised or lowered and moved, over a light
// ground of specks and thin lines. The same code and seed give the same PNG
// bytes on every run; a character that is not a digit is left out (its
// place stays empty). `width` and `height` are pixels.
std::string captchaPicture(const std::string& code, uint32_t seed, int width = 100, int height = 40);

}  // namespace devcloud
