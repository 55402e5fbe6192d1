/*
 * Joins the five target groups once into a static list, so the pointer a lookup by name returns,
 * null when none matches, stays valid until exit.
 */
#include "fuzz/fuzz_targets.h"

#include <cstring>

namespace Fuzz {

const std::vector<Target> &targets()
{
    static const std::vector<Target> all = [] {
        std::vector<Target> joined;
        for (const auto *group :
             {&mediaTargets(), &appDataTargets(), &exchangeTargets(), &dictionaryTargets(), &chatTargets()})
            joined.insert(joined.end(), group->begin(), group->end());
        return joined;
    }();
    return all;
}

const Target *find(const char *name)
{
    return find(targets(), name);
}

} // namespace Fuzz
