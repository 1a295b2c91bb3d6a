#pragma once
// The commands a bridge has been written and not run yet: it runs them when
// something looks, or a transmit purge drops those that had not begun. What
// shows what the encoders saw (a device, a decoded log) holds a link to its
// bridge's backlog and has it run first, so a look never finds the wires
// behind what was written. The link outlives the bridge safely.
#include <memory>

namespace bench {

class Bridge;

struct CommandBacklog {
    Bridge *bridge = nullptr; // cleared when the bridge goes

    // Runs every command the bridge holds, each at its moment.
    void runAll() const;
};

using CommandBacklogLink = std::shared_ptr<CommandBacklog>;

// Has the linked bridge run what it holds (nothing when unlinked).
inline void CatchUp(const CommandBacklogLink &link)
{
    if (link && link->bridge)
        link->runAll();
}

} // namespace bench
