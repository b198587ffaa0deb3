// The table of the heterogeneous player types of the match.
#ifndef RCSC_PARAM_PLAYER_TYPE_SET_H
#define RCSC_PARAM_PLAYER_TYPE_SET_H

#include <rcsc/param/player_type.h>

#include <map>
#include <string_view>

namespace rcsc {

// The player types of the match by id, one table per process. The server sends every type
// once, right after player_param; both teams share them. After construction the table
// holds type 0 only, built from the ServerParam of that moment.
//
// Pointers from get() and references into playerTypeMap() stay valid while types are
// inserted or replaced (a replaced type changes in place); clear() invalidates them all.
// Not thread-safe.
class PlayerTypeSet {
  public:
    static PlayerTypeSet& instance();
    static const PlayerTypeSet& i() { return instance(); }

    // A copy keeps the table of a moment, to be assigned back later. Assigning one invalidates
    // pointers into the table as clear() does.
    PlayerTypeSet(const PlayerTypeSet&) = default;
    PlayerTypeSet& operator=(const PlayerTypeSet&) = default;

    // Reads a "(player_type (id N)...)" message (see PlayerType::parse()) and inserts that
    // type, replacing the one with the same id. False, with the table unchanged, when the
    // message cannot be read as a player type.
    bool parse(std::string_view msg);

    // Inserts `type`, replacing the one with the same id.
    void insert(const PlayerType& type);

    // The type with this id, or null when the table has no record of it.
    const PlayerType* get(int id) const;

    const std::map<int, PlayerType>& playerTypeMap() const { return M_types; }

    // Rebuilds type 0 from the current ServerParam, e.g. once server_param has arrived.
    void resetDefaultType();

    // Back to the state after construction: type 0 only, built from the current
    // ServerParam. For tests.
    void clear();

  private:
    PlayerTypeSet();

    std::map<int, PlayerType> M_types;
};

}  // namespace rcsc

#endif
