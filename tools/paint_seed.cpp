/*
 * Replaces the session's noise seed with the next value from its random generator and returns that
 * value.
 */
#include "tools/paint_seed.h"

#include "session/session.h"

namespace daub {

std::uint32_t randomizeNoiseSeed(Session& session)
{
    session.paintValues.noiseSeed = session.random.next();
    return session.paintValues.noiseSeed;
}

} // namespace daub
