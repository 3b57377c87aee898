#pragma once
// The orb lights' fragment math written again in C++, to check the shaders against: a
// reference for the gallery and the tests, not part of the library.

#include "CorveDesign/OrbLayer.hpp"

#include "ui/draw/Paint.hpp"

namespace corve {

ui::Bitmap orbReferenceFrame(OrbKind kind, const OrbUniforms& uniforms, int pixelWidth, int pixelHeight);

} // namespace corve
