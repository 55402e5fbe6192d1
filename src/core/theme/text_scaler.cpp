/*
 * Scalers compare by dynamic type first and then by content, and the hashes are built from the
 * same values, so equal scalers hash alike.
 */
#include "core/theme/text_scaler.h"

#include <QtCore/QHashFunctions>

#include <algorithm>

TextScalerPtr LinearTextScaler::noScaling()
{
    static const TextScalerPtr none = std::make_shared<LinearTextScaler>(1.0);
    return none;
}

bool LinearTextScaler::equals(const TextScaler &other) const
{
    const auto *linear = dynamic_cast<const LinearTextScaler *>(&other);
    return linear && linear->m_factor == m_factor;
}

size_t LinearTextScaler::hash() const
{
    return qHash(m_factor);
}

SystemPreferenceTextScaler::SystemPreferenceTextScaler(TextScalerPtr system)
    : m_system(system ? std::move(system) : LinearTextScaler::noScaling())
{
}

double SystemPreferenceTextScaler::scale(double fontSize) const
{
    if (fontSize == 0)
        return 0;
    const double upper = kMaxFactor * fontSize;
    // At size 14 the range is 0..42, so a system result of 56 becomes 42. For a negative size
    // upper is negative; min and max then keep the lower bound below the higher one, which
    // std::clamp requires.
    return std::clamp(m_system->scale(fontSize), std::min(0.0, upper), std::max(0.0, upper));
}

bool SystemPreferenceTextScaler::equals(const TextScaler &other) const
{
    const auto *wrapped = dynamic_cast<const SystemPreferenceTextScaler *>(&other);
    return wrapped && wrapped->m_system->equals(*m_system);
}

size_t SystemPreferenceTextScaler::hash() const
{
    return qHashMulti(0, m_system->hash(), kBaseFactor, kMaxFactor);
}

TextScalerPtr combineSystemTextScaler(TextScalerPtr system, FontScale step)
{
    if (step == FontScale::medium)
        return system;
    return std::make_shared<SystemPreferenceTextScaler>(std::move(system));
}

TextScalerPtr publishedTextScaler(const TextScalerPtr &ambient, FontScale step)
{
    // The medium step hands its argument back unchanged, null included, so null is replaced before
    // the call.
    return combineSystemTextScaler(ambient ? ambient : LinearTextScaler::noScaling(), step);
}
