// The stamina log: every player's estimated stamina, effort and recovery, view by view.
#ifndef RCSC_AGENT_STAMINA_LOG_WRITER_H
#define RCSC_AGENT_STAMINA_LOG_WRITER_H

#include <rcsc/common/c_file.h>
#include <rcsc/common/types.h>

#include <string>

namespace rcsc {

class GlobalWorldModel;

// Writes LOG_DIR/TEAM-coach.stamina in the format of docs/stamina-log.md: the version line,
// the line of the `p` columns, then a `p` record per player for every view taken in, an `m`
// record for every change of play mode and an `s` record for every substitution after the
// first kick-off. Numbers in the C locale. Writes nothing until open() succeeds.
class StaminaLogWriter {
  public:
    // False (with the one line of CFile) when the file cannot be created.
    bool open(const std::string& path);
    void close() { M_file.close(); }
    bool isOpen() const { return M_file.isOpen(); }

    // The players of the view `world` has just taken in.
    void writeView(const GlobalWorldModel& world);
    // The play mode `world` is now in.
    void writeMode(const GlobalWorldModel& world);
    // Player (`side`, `unum`) was substituted, to `type` (Hetero_Unknown when unknown).
    void writeSubstitution(const GlobalWorldModel& world, SideID side, int unum, int type);

  private:
    CFile M_file;
};

}  // namespace rcsc

#endif
