#pragma once
// The display text of a shooting time: "2021-05-22 14:03:11 +0200 CEST".

#include <string>

#include "metadata/shooting_time.hpp"

namespace photocap::metadata {

// Date, time (with the fraction of a second only when it is not zero, trailing zeros removed),
// the UTC offset in force then in the local zone, and that period's abbreviation; where the zone
// gives no abbreviation, the offset again. Never fails.
std::string shootingTimeText(const ShootingTime& time);

}  // namespace photocap::metadata
