/*
 * Keeps player types in a map by id, where a later type replaces an earlier one and type 0 is
 * present from construction on.
 */
#include <rcsc/param/player_type_set.h>

namespace rcsc {

PlayerTypeSet& PlayerTypeSet::instance() {
    static PlayerTypeSet s_instance;
    return s_instance;
}

PlayerTypeSet::PlayerTypeSet() {
    resetDefaultType();
}

bool PlayerTypeSet::parse(std::string_view msg) {
    // Starts from the current defaults, so omitted fields never come from an earlier type with the
    // same id.
    PlayerType type;
    if (!type.parse(msg)) {
        return false;
    }
    insert(type);
    return true;
}

void PlayerTypeSet::insert(const PlayerType& type) {
    M_types.insert_or_assign(type.id(), type);
}

const PlayerType* PlayerTypeSet::get(int id) const {
    auto it = M_types.find(id);
    return it == M_types.end() ? nullptr : &it->second;
}

void PlayerTypeSet::resetDefaultType() {
    insert(PlayerType());
}

void PlayerTypeSet::clear() {
    M_types.clear();
    resetDefaultType();
}

}  // namespace rcsc
