#pragma once

class QSlider;

// Qt's style sheets draw a horizontal slider's filled part left of the handle even when the
// slider runs from the right (right-to-left languages). This keeps the fill between the start
// and the handle: in a right-to-left layout the slider's own sheet swaps the two parts' colours.
// The slider follows later direction changes by itself.
namespace SliderDirection {

void follow(QSlider* slider);

} // namespace SliderDirection
