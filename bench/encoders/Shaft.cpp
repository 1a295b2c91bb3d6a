#include "bench/encoders/Shaft.h"

namespace bench {

double Shaft::revolutionsAt(Nanos t) const
{
    // Times before the last change are read as that change's moment: the
    // shaft's history before a set is not kept.
    const double elapsedMinutes = t > since_ ? double(t - since_) / 60e9 : 0.0;
    return revolutionsSince_ + rpm_ * elapsedMinutes;
}

void Shaft::setPosition(Nanos t, double revolutions)
{
    since_ = t;
    revolutionsSince_ = revolutions;
}

void Shaft::setSpeedRpm(Nanos t, double rpm)
{
    revolutionsSince_ = revolutionsAt(t);
    since_ = t;
    rpm_ = rpm;
}

} // namespace bench
