/*
 * Turns the world model's picture of both teams into lines of text. writeView() takes the
 * teammates first, then the opponents, and hands each to writePlayer(), which chooses between what
 * a player reported and what the stamina model estimates. The mode and substitution records take
 * their cycle and stopped count from the same world, so the three kinds of record can be matched
 * by time.
 */
#include <rcsc/agent/stamina_log_writer.h>

#include <rcsc/param/server_param.h>
#include <rcsc/world/global_world_model.h>

#include <cstdio>

namespace rcsc {

namespace {

// Every side other than RIGHT comes out as 'l'.
char sideLetter(SideID side) {
    return side == RIGHT ? 'r' : 'l';
}

// One `p` record. A teammate's reported stamina and recovery are exact: their bounds are
// the values themselves.
void writePlayer(std::FILE* f, const GlobalWorldModel& world, const GlobalPlayerObject& p,
                 bool ours) {
    const StaminaModel::Estimate& e = p.staminaEstimate();
    const bool reported = ours && p.isStateReported();
    StaminaModel::Bounded stamina = e.stamina;
    // Effort has no such copy: its estimate is written even for a player whose state was reported.
    StaminaModel::Bounded recovery = e.recovery;
    if (reported) {
        stamina = {p.stamina(), p.stamina(), p.stamina()};
        recovery = {p.recovery(), p.recovery(), p.recovery()};
    }
    // What the tired-player rule reads: recovery(), the estimate's bound when not reported.
    const double rule_recovery = ours ? p.recovery() : e.recovery.hi;
    // With a recoverInit() of 1.0 the limit is 0.998, so 0.996 is tired and 1.0 is not. An
    // opponent is judged by its upper bound, so it counts as tired only when its whole estimated
    // range lies under the limit.
    const bool tired = rule_recovery < ServerParam::i().recoverInit() - 0.002;
    const GameTime& t = world.time();
    const int type = ours ? world.ourPlayerTypeId(p.unum()) : world.theirPlayerTypeId(p.unum());
    // The order must match the column line that open() writes. Four decimals keep recoveries of
    // 0.998 and 0.996 apart.
    std::fprintf(f, "p %ld %ld %c %d %d %.1f %.1f %.1f %.4f %.4f %.4f %.4f %.4f %.4f %s %d\n",
                 t.cycle(), t.stopped(), sideLetter(ours ? world.ourSide() : world.theirSide()),
                 p.unum(), type, stamina.value, stamina.lo, stamina.hi, e.effort.value, e.effort.lo,
                 e.effort.hi, recovery.value, recovery.lo, recovery.hi,
                 reported ? "reported" : "estimated", tired ? 1 : 0);
}

}  // namespace

bool StaminaLogWriter::open(const std::string& path) {
    if (!M_file.open(path, "w", "create the stamina log")) {
        return false;
    }
    std::fputs(
        "# tavoraskel stamina log 1\n"
        "# p CYCLE STOPPED SIDE UNUM TYPE STAMINA STAMINA_LO STAMINA_HI EFFORT EFFORT_LO "
        "EFFORT_HI RECOVERY RECOVERY_LO RECOVERY_HI SOURCE TIRED\n",
        M_file.get());
    return true;
}

void StaminaLogWriter::writeView(const GlobalWorldModel& world) {
    if (!M_file.isOpen()) {
        return;
    }
    for (const GlobalPlayerObject* p : world.teammates()) {
        writePlayer(M_file.get(), world, *p, true);
    }
    for (const GlobalPlayerObject* p : world.opponents()) {
        writePlayer(M_file.get(), world, *p, false);
    }
    // One flush per view hands its records to the system at once, so a later crash of the process
    // does not lose them. Mode and substitution records are not flushed by their own methods.
    std::fflush(M_file.get());
}

void StaminaLogWriter::writeMode(const GlobalWorldModel& world) {
    if (M_file.isOpen()) {
        std::fprintf(M_file.get(), "m %ld %ld %s\n", world.time().cycle(), world.time().stopped(),
                     world.gameMode().toString().c_str());
    }
}

void StaminaLogWriter::writeSubstitution(const GlobalWorldModel& world, SideID side, int unum,
                                         int type) {
    if (M_file.isOpen()) {
        std::fprintf(M_file.get(), "s %ld %ld %c %d %d\n", world.time().cycle(),
                     world.time().stopped(), sideLetter(side), unum, type);
    }
}

}  // namespace rcsc
