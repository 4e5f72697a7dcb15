/*
 * Wraps a sprite with the settings for showing part of it, and describes them as text; drawing is
 * left to the Renderer backend.
 */
#include "engine/ProgressTimer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace engine {

Ref<ProgressTimer> ProgressTimer::Create(Ref<Sprite> sprite) {
    return Make<ProgressTimer>(std::move(sprite));
}

ProgressTimer::ProgressTimer(Ref<Sprite> sprite) : sprite_(std::move(sprite)) {
    SetAnchorPoint({0.5f, 0.5f});
    // A null sprite is accepted: the content size then stays as Node set it.
    if (sprite_) {
        SetContentSize(sprite_->ContentSize());
    }
}

void ProgressTimer::SetPercentage(float percent) {
    // A ratio of nothing (0 / 0, e.g. an empty bar's maximum) shows an empty timer.
    percentage_ = std::isnan(percent) ? 0.0f : std::clamp(percent, 0.0f, 100.0f);
}

void ProgressTimer::DescribeInto(std::string& out) const {
    // Bounded output only; the image name can be longer than the buffer, so it is appended to the
    // string separately.
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, " %s percent=%g%s",
                  type_ == Type::Radial ? "radial" : "bar", percentage_,
                  reverse_ ? " reversed" : "");
    out += buffer;
    if (sprite_) {
        out += " image=\"" + sprite_->ImageName() + "\"";
    }
}

}  // namespace engine
