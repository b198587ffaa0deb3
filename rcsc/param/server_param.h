// The server's parameters (the "(server_param ...)" message).
#ifndef RCSC_PARAM_SERVER_PARAM_H
#define RCSC_PARAM_SERVER_PARAM_H

#include <rcsc/param/param_values.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace rcsc {

template <typename Owner>
class ParamTable;

// The server's parameters, one process-wide table. It starts with the compiled-in defaults
// of rcssserver 19 (all 200 entries of its server_param list) and is updated from the
// "(server_param ...)" message that follows the init reply.
//
// The list differs by protocol version (182 entries at 13, 200 at 19) and comes in
// alphabetical order, but is read by name in any order: an entry the message leaves out
// keeps its value, an unknown entry is ignored. Values keep the server's own units: times
// in milliseconds or seconds as noted, lengths in metres, angles in degrees.
//
// Not thread-safe; the one thread of the process reads and updates it.
class ServerParam {
  public:
    // Lengths of the pitch, in metres.
    static constexpr double PITCH_LENGTH = 105.0;
    static constexpr double PITCH_WIDTH = 68.0;
    static constexpr double GOAL_AREA_LENGTH = 5.5;
    static constexpr double GOAL_AREA_WIDTH = 18.32;
    static constexpr double PENALTY_AREA_LENGTH = 16.5;
    static constexpr double PENALTY_AREA_WIDTH = 40.32;
    static constexpr double GOAL_DEPTH = 2.44;

    static ServerParam& instance();
    static const ServerParam& i() { return instance(); }

    ServerParam(const ServerParam&) = delete;
    ServerParam& operator=(const ServerParam&) = delete;

    // Reads one "(server_param (NAME VALUE)...)" message (the trailing NUL may be there).
    // An entry whose value is unreadable or of the wrong kind (a string where a number
    // belongs, a fraction for an integer) keeps its previous value and writes one line on
    // standard error: coach: server_param: bad value for NAME: "VALUE". A message that
    // breaks off keeps what it read up to there (one line says so). False, with one line and
    // nothing changed, only when the message is not a server_param list at all. `whole`,
    // when given, tells whether the message was complete and every value fitted.
    bool parse(std::string_view msg, bool* whole = nullptr);

    // Back to the compiled-in defaults.
    void setDefaults();

    // Every value of the table, kept aside, and put back without reading text: a program
    // that plays many sessions with the same server in one process reads its list once.
    // restoreValues() takes only what saveValues() gave (false otherwise, nothing changed).
    ParamValues saveValues() const;
    bool restoreValues(const ParamValues& values);

    // Every entry by its server name, as the server would print it ("%g" reals, integers,
    // 0 / 1 flags, quoted strings); empty for a name this table does not hold.
    std::string valueText(std::string_view name) const;
    // The whole table as a server_param message, as the server prints it: what parse() reads
    // back to the same values.
    std::string formatList() const;
    // The number of entries the table holds (200).
    static std::size_t entryCount();

    // Derived values.

    // Stamina at or below which recovery drops: recover_dec_thr x stamina_max.
    double recoverDecThrValue() const { return M_recover_dec_thr * M_stamina_max; }
    // Stamina at or below which effort drops: effort_dec_thr x stamina_max.
    double effortDecThrValue() const { return M_effort_dec_thr * M_stamina_max; }
    // Stamina at or above which effort rises: effort_inc_thr x stamina_max.
    double effortIncThrValue() const { return M_effort_inc_thr * M_stamina_max; }
    // Cycles of a normal half: half_time (seconds) x 1000 / simulator_step (ms), rounded to
    // the nearest integer; 10 x half_time at the standard 100 ms step. Negative when the
    // half has no time limit (negative half_time).
    int actualHalfTime() const;
    // Cycles of an extra half, computed as actualHalfTime() from extra_half_time.
    int actualExtraHalfTime() const;

    // The entries, by their server names camelCased.
    double audioCutDist() const { return M_audio_cut_dist; }
    bool autoMode() const { return M_auto_mode; }
    double backDashRate() const { return M_back_dash_rate; }
    bool backPasses() const { return M_back_passes; }
    double ballAccelMax() const { return M_ball_accel_max; }
    double ballDecay() const { return M_ball_decay; }
    double ballRand() const { return M_ball_rand; }
    // Metres, radius.
    double ballSize() const { return M_ball_size; }
    // Metres per cycle.
    double ballSpeedMax() const { return M_ball_speed_max; }
    double ballStuckArea() const { return M_ball_stuck_area; }
    double ballWeight() const { return M_ball_weight; }
    // Cycles.
    int catchBanCycle() const { return M_catch_ban_cycle; }
    double catchProbability() const { return M_catch_probability; }
    // Metres.
    double catchableAreaL() const { return M_catchable_area_l; }
    // Metres.
    double catchableAreaW() const { return M_catchable_area_w; }
    double ckickMargin() const { return M_ckick_margin; }
    int clangAdviceWin() const { return M_clang_advice_win; }
    int clangDefineWin() const { return M_clang_define_win; }
    int clangDelWin() const { return M_clang_del_win; }
    int clangInfoWin() const { return M_clang_info_win; }
    // Cycles.
    int clangMessDelay() const { return M_clang_mess_delay; }
    int clangMessPerCycle() const { return M_clang_mess_per_cycle; }
    int clangMetaWin() const { return M_clang_meta_win; }
    int clangRuleWin() const { return M_clang_rule_win; }
    // Cycles.
    int clangWinSize() const { return M_clang_win_size; }
    bool coachMode() const { return M_coach; }
    // Trainer UDP port.
    int coachPort() const { return M_coach_port; }
    bool coachWithRefereeMode() const { return M_coach_w_referee; }
    // Cycles.
    int connectWait() const { return M_connect_wait; }
    // Metres.
    double controlRadius() const { return M_control_radius; }
    // Degrees.
    double dashAngleStep() const { return M_dash_angle_step; }
    double dashPowerRate() const { return M_dash_power_rate; }
    double distNoiseRate() const { return M_dist_noise_rate; }
    // Cycles.
    int dropBallTime() const { return M_drop_ball_time; }
    double effortDec() const { return M_effort_dec; }
    // Fraction of stamina_max; see effortDecThrValue().
    double effortDecThr() const { return M_effort_dec_thr; }
    double effortInc() const { return M_effort_inc; }
    // Fraction of stamina_max; see effortIncThrValue().
    double effortIncThr() const { return M_effort_inc_thr; }
    double effortInit() const { return M_effort_init; }
    double effortMin() const { return M_effort_min; }
    // Seconds; see actualExtraHalfTime().
    int extraHalfTime() const { return M_extra_half_time; }
    double extraStamina() const { return M_extra_stamina; }
    // Alias shown for the left team's name; empty: none.
    const std::string& fixedTeamNameLeft() const { return M_fixed_teamname_l; }
    // Alias shown for the right team's name; empty: none.
    const std::string& fixedTeamNameRight() const { return M_fixed_teamname_r; }
    double focusDistNoiseRate() const { return M_focus_dist_noise_rate; }
    bool forbidKickOffOffside() const { return M_forbid_kick_off_offside; }
    // Cycles.
    int foulCycles() const { return M_foul_cycles; }
    double foulDetectProbability() const { return M_foul_detect_probability; }
    double foulExponent() const { return M_foul_exponent; }
    bool freeKickFaults() const { return M_free_kick_faults; }
    // Cycles.
    int freeformSendPeriod() const { return M_freeform_send_period; }
    // Cycles.
    int freeformWaitPeriod() const { return M_freeform_wait_period; }
    bool fullstateL() const { return M_fullstate_l; }
    bool fullstateR() const { return M_fullstate_r; }
    int gameLogCompression() const { return M_game_log_compression; }
    bool gameLogDated() const { return M_game_log_dated; }
    const std::string& gameLogDir() const { return M_game_log_dir; }
    bool gameLogFixed() const { return M_game_log_fixed; }
    const std::string& gameLogFixedName() const { return M_game_log_fixed_name; }
    int gameLogVersion() const { return M_game_log_version; }
    bool gameLogging() const { return M_game_logging; }
    // Cycles.
    int gameOverWait() const { return M_game_over_wait; }
    // Metres.
    double goalWidth() const { return M_goal_width; }
    int goalieMaxMoves() const { return M_goalie_max_moves; }
    bool goldenGoal() const { return M_golden_goal; }
    // Seconds, as the server sends it; see actualHalfTime().
    int halfTime() const { return M_half_time; }
    int hearDecay() const { return M_hear_decay; }
    int hearInc() const { return M_hear_inc; }
    int hearMax() const { return M_hear_max; }
    double illegalDefenseDistX() const { return M_illegal_defense_dist_x; }
    // Cycles.
    int illegalDefenseDuration() const { return M_illegal_defense_duration; }
    int illegalDefenseNumber() const { return M_illegal_defense_number; }
    double illegalDefenseWidth() const { return M_illegal_defense_width; }
    double inertiaMoment() const { return M_inertia_moment; }
    bool keepawayMode() const { return M_keepaway; }
    double keepawayLength() const { return M_keepaway_length; }
    bool keepawayLogDated() const { return M_keepaway_log_dated; }
    const std::string& keepawayLogDir() const { return M_keepaway_log_dir; }
    bool keepawayLogFixed() const { return M_keepaway_log_fixed; }
    const std::string& keepawayLogFixedName() const { return M_keepaway_log_fixed_name; }
    bool keepawayLogging() const { return M_keepaway_logging; }
    int keepawayStart() const { return M_keepaway_start; }
    double keepawayWidth() const { return M_keepaway_width; }
    // Cycles.
    int kickOffWait() const { return M_kick_off_wait; }
    double kickPowerRate() const { return M_kick_power_rate; }
    double kickRand() const { return M_kick_rand; }
    double kickRandFactorL() const { return M_kick_rand_factor_l; }
    double kickRandFactorR() const { return M_kick_rand_factor_r; }
    // Metres, type 0.
    double kickableMargin() const { return M_kickable_margin; }
    double landDistNoiseRate() const { return M_land_dist_noise_rate; }
    double landFocusDistNoiseRate() const { return M_land_focus_dist_noise_rate; }
    const std::string& landmarkFile() const { return M_landmark_file; }
    const std::string& logDateFormat() const { return M_log_date_format; }
    bool logTimes() const { return M_log_times; }
    double maxBackTacklePower() const { return M_max_back_tackle_power; }
    // Degrees.
    double maxCatchAngle() const { return M_max_catch_angle; }
    // Degrees.
    double maxDashAngle() const { return M_max_dash_angle; }
    double maxDashPower() const { return M_max_dash_power; }
    int maxGoalKicks() const { return M_max_goal_kicks; }
    double maxTacklePower() const { return M_max_tackle_power; }
    // Degrees.
    double maxMoment() const { return M_maxmoment; }
    // Degrees.
    double maxNeckAngle() const { return M_maxneckang; }
    // Degrees.
    double maxNeckMoment() const { return M_maxneckmoment; }
    double maxPower() const { return M_maxpower; }
    // Degrees.
    double minCatchAngle() const { return M_min_catch_angle; }
    // Degrees.
    double minDashAngle() const { return M_min_dash_angle; }
    double minDashPower() const { return M_min_dash_power; }
    // Degrees.
    double minMoment() const { return M_minmoment; }
    // Degrees.
    double minNeckAngle() const { return M_minneckang; }
    // Degrees.
    double minNeckMoment() const { return M_minneckmoment; }
    double minPower() const { return M_minpower; }
    int nrExtraHalfs() const { return M_nr_extra_halfs; }
    int nrNormalHalfs() const { return M_nr_normal_halfs; }
    double offsideActiveAreaSize() const { return M_offside_active_area_size; }
    double offsideKickMargin() const { return M_offside_kick_margin; }
    // Online coach UDP port.
    int olcoachPort() const { return M_olcoach_port; }
    bool oldCoachHear() const { return M_old_coach_hear; }
    bool penAllowMultKicks() const { return M_pen_allow_mult_kicks; }
    // Cycles.
    int penBeforeSetupWait() const { return M_pen_before_setup_wait; }
    bool penCoachMovesPlayers() const { return M_pen_coach_moves_players; }
    double penDistX() const { return M_pen_dist_x; }
    int penMaxExtraKicks() const { return M_pen_max_extra_kicks; }
    double penMaxGoalieDistX() const { return M_pen_max_goalie_dist_x; }
    int penNrKicks() const { return M_pen_nr_kicks; }
    bool penRandomWinner() const { return M_pen_random_winner; }
    // Cycles.
    int penReadyWait() const { return M_pen_ready_wait; }
    // Cycles.
    int penSetupWait() const { return M_pen_setup_wait; }
    // Cycles.
    int penTakenWait() const { return M_pen_taken_wait; }
    bool penaltyShootOuts() const { return M_penalty_shoot_outs; }
    // Metres per cycle squared.
    double playerAccelMax() const { return M_player_accel_max; }
    double playerDecay() const { return M_player_decay; }
    double playerRand() const { return M_player_rand; }
    // Metres, radius of type 0.
    double playerSize() const { return M_player_size; }
    // Metres per cycle, type 0.
    double playerSpeedMax() const { return M_player_speed_max; }
    // Lowest real speed a generated type may have.
    double playerSpeedMaxMin() const { return M_player_speed_max_min; }
    double playerWeight() const { return M_player_weight; }
    // Cycles.
    int pointToBan() const { return M_point_to_ban; }
    // Cycles.
    int pointToDuration() const { return M_point_to_duration; }
    // Player UDP port.
    int port() const { return M_port; }
    double prandFactorL() const { return M_prand_factor_l; }
    double prandFactorR() const { return M_prand_factor_r; }
    bool profile() const { return M_profile; }
    bool properGoalKicks() const { return M_proper_goal_kicks; }
    double quantizeStep() const { return M_quantize_step; }
    double quantizeStepL() const { return M_quantize_step_l; }
    bool recordMessages() const { return M_record_messages; }
    double recoverDec() const { return M_recover_dec; }
    // Fraction of stamina_max; see recoverDecThrValue().
    double recoverDecThr() const { return M_recover_dec_thr; }
    double recoverInit() const { return M_recover_init; }
    double recoverMin() const { return M_recover_min; }
    // Milliseconds.
    int recvStep() const { return M_recv_step; }
    double redCardProbability() const { return M_red_card_probability; }
    // Freeform messages per match.
    int sayCoachCountMax() const { return M_say_coach_cnt_max; }
    // Characters of a freeform text.
    int sayCoachMsgSize() const { return M_say_coach_msg_size; }
    // Characters of a player's say.
    int sayMsgSize() const { return M_say_msg_size; }
    bool sendComms() const { return M_send_comms; }
    // Milliseconds (players' visual step).
    int sendStep() const { return M_send_step; }
    // Milliseconds between two see_global.
    int sendViStep() const { return M_send_vi_step; }
    // Milliseconds.
    int senseBodyStep() const { return M_sense_body_step; }
    double sideDashRate() const { return M_side_dash_rate; }
    // Milliseconds per cycle.
    int simulatorStep() const { return M_simulator_step; }
    // Multiplies every step; the game length in cycles is unchanged.
    int slowDownFactor() const { return M_slow_down_factor; }
    double slownessOnTopForLeftTeam() const { return M_slowness_on_top_for_left_team; }
    double slownessOnTopForRightTeam() const { return M_slowness_on_top_for_right_team; }
    // Stamina a player can regain in a normal half; negative: unlimited.
    double staminaCapacity() const { return M_stamina_capacity; }
    double staminaIncMax() const { return M_stamina_inc_max; }
    double staminaMax() const { return M_stamina_max; }
    int startGoalL() const { return M_start_goal_l; }
    int startGoalR() const { return M_start_goal_r; }
    // Metres per cycle.
    double stoppedBallVel() const { return M_stopped_ball_vel; }
    // Microseconds.
    int synchMicroSleep() const { return M_synch_micro_sleep; }
    bool synchMode() const { return M_synch_mode; }
    // Milliseconds into the cycle at which (think) is sent.
    int synchOffset() const { return M_synch_offset; }
    // Milliseconds.
    int synchSeeOffset() const { return M_synch_see_offset; }
    double tackleBackDist() const { return M_tackle_back_dist; }
    // Cycles.
    int tackleCycles() const { return M_tackle_cycles; }
    double tackleDist() const { return M_tackle_dist; }
    double tackleExponent() const { return M_tackle_exponent; }
    double tacklePowerRate() const { return M_tackle_power_rate; }
    double tackleRandFactor() const { return M_tackle_rand_factor; }
    double tackleWidth() const { return M_tackle_width; }
    bool teamActuatorNoise() const { return M_team_actuator_noise; }
    const std::string& teamLStart() const { return M_team_l_start; }
    const std::string& teamRStart() const { return M_team_r_start; }
    int textLogCompression() const { return M_text_log_compression; }
    bool textLogDated() const { return M_text_log_dated; }
    const std::string& textLogDir() const { return M_text_log_dir; }
    bool textLogFixed() const { return M_text_log_fixed; }
    const std::string& textLogFixedName() const { return M_text_log_fixed_name; }
    bool textLogging() const { return M_text_logging; }
    bool useOffside() const { return M_use_offside; }
    bool verbose() const { return M_verbose; }
    // Degrees.
    double visibleAngle() const { return M_visible_angle; }
    double visibleDistance() const { return M_visible_distance; }
    double windAng() const { return M_wind_ang; }
    double windDir() const { return M_wind_dir; }
    double windForce() const { return M_wind_force; }
    bool windNone() const { return M_wind_none; }
    double windRand() const { return M_wind_rand; }
    bool windRandom() const { return M_wind_random; }

  private:
    ServerParam();

    static const ParamTable<ServerParam>& table();

    double M_audio_cut_dist = 0.0;
    bool M_auto_mode = false;
    double M_back_dash_rate = 0.0;
    bool M_back_passes = false;
    double M_ball_accel_max = 0.0;
    double M_ball_decay = 0.0;
    double M_ball_rand = 0.0;
    double M_ball_size = 0.0;
    double M_ball_speed_max = 0.0;
    double M_ball_stuck_area = 0.0;
    double M_ball_weight = 0.0;
    int M_catch_ban_cycle = 0;
    double M_catch_probability = 0.0;
    double M_catchable_area_l = 0.0;
    double M_catchable_area_w = 0.0;
    double M_ckick_margin = 0.0;
    int M_clang_advice_win = 0;
    int M_clang_define_win = 0;
    int M_clang_del_win = 0;
    int M_clang_info_win = 0;
    int M_clang_mess_delay = 0;
    int M_clang_mess_per_cycle = 0;
    int M_clang_meta_win = 0;
    int M_clang_rule_win = 0;
    int M_clang_win_size = 0;
    bool M_coach = false;
    int M_coach_port = 0;
    bool M_coach_w_referee = false;
    int M_connect_wait = 0;
    double M_control_radius = 0.0;
    double M_dash_angle_step = 0.0;
    double M_dash_power_rate = 0.0;
    double M_dist_noise_rate = 0.0;
    int M_drop_ball_time = 0;
    double M_effort_dec = 0.0;
    double M_effort_dec_thr = 0.0;
    double M_effort_inc = 0.0;
    double M_effort_inc_thr = 0.0;
    double M_effort_init = 0.0;
    double M_effort_min = 0.0;
    int M_extra_half_time = 0;
    double M_extra_stamina = 0.0;
    std::string M_fixed_teamname_l = {};
    std::string M_fixed_teamname_r = {};
    double M_focus_dist_noise_rate = 0.0;
    bool M_forbid_kick_off_offside = false;
    int M_foul_cycles = 0;
    double M_foul_detect_probability = 0.0;
    double M_foul_exponent = 0.0;
    bool M_free_kick_faults = false;
    int M_freeform_send_period = 0;
    int M_freeform_wait_period = 0;
    bool M_fullstate_l = false;
    bool M_fullstate_r = false;
    int M_game_log_compression = 0;
    bool M_game_log_dated = false;
    std::string M_game_log_dir = {};
    bool M_game_log_fixed = false;
    std::string M_game_log_fixed_name = {};
    int M_game_log_version = 0;
    bool M_game_logging = false;
    int M_game_over_wait = 0;
    double M_goal_width = 0.0;
    int M_goalie_max_moves = 0;
    bool M_golden_goal = false;
    int M_half_time = 0;
    int M_hear_decay = 0;
    int M_hear_inc = 0;
    int M_hear_max = 0;
    double M_illegal_defense_dist_x = 0.0;
    int M_illegal_defense_duration = 0;
    int M_illegal_defense_number = 0;
    double M_illegal_defense_width = 0.0;
    double M_inertia_moment = 0.0;
    bool M_keepaway = false;
    double M_keepaway_length = 0.0;
    bool M_keepaway_log_dated = false;
    std::string M_keepaway_log_dir = {};
    bool M_keepaway_log_fixed = false;
    std::string M_keepaway_log_fixed_name = {};
    bool M_keepaway_logging = false;
    int M_keepaway_start = 0;
    double M_keepaway_width = 0.0;
    int M_kick_off_wait = 0;
    double M_kick_power_rate = 0.0;
    double M_kick_rand = 0.0;
    double M_kick_rand_factor_l = 0.0;
    double M_kick_rand_factor_r = 0.0;
    double M_kickable_margin = 0.0;
    double M_land_dist_noise_rate = 0.0;
    double M_land_focus_dist_noise_rate = 0.0;
    std::string M_landmark_file = {};
    std::string M_log_date_format = {};
    bool M_log_times = false;
    double M_max_back_tackle_power = 0.0;
    double M_max_catch_angle = 0.0;
    double M_max_dash_angle = 0.0;
    double M_max_dash_power = 0.0;
    int M_max_goal_kicks = 0;
    double M_max_tackle_power = 0.0;
    double M_maxmoment = 0.0;
    double M_maxneckang = 0.0;
    double M_maxneckmoment = 0.0;
    double M_maxpower = 0.0;
    double M_min_catch_angle = 0.0;
    double M_min_dash_angle = 0.0;
    double M_min_dash_power = 0.0;
    double M_minmoment = 0.0;
    double M_minneckang = 0.0;
    double M_minneckmoment = 0.0;
    double M_minpower = 0.0;
    int M_nr_extra_halfs = 0;
    int M_nr_normal_halfs = 0;
    double M_offside_active_area_size = 0.0;
    double M_offside_kick_margin = 0.0;
    int M_olcoach_port = 0;
    bool M_old_coach_hear = false;
    bool M_pen_allow_mult_kicks = false;
    int M_pen_before_setup_wait = 0;
    bool M_pen_coach_moves_players = false;
    double M_pen_dist_x = 0.0;
    int M_pen_max_extra_kicks = 0;
    double M_pen_max_goalie_dist_x = 0.0;
    int M_pen_nr_kicks = 0;
    bool M_pen_random_winner = false;
    int M_pen_ready_wait = 0;
    int M_pen_setup_wait = 0;
    int M_pen_taken_wait = 0;
    bool M_penalty_shoot_outs = false;
    double M_player_accel_max = 0.0;
    double M_player_decay = 0.0;
    double M_player_rand = 0.0;
    double M_player_size = 0.0;
    double M_player_speed_max = 0.0;
    double M_player_speed_max_min = 0.0;
    double M_player_weight = 0.0;
    int M_point_to_ban = 0;
    int M_point_to_duration = 0;
    int M_port = 0;
    double M_prand_factor_l = 0.0;
    double M_prand_factor_r = 0.0;
    bool M_profile = false;
    bool M_proper_goal_kicks = false;
    double M_quantize_step = 0.0;
    double M_quantize_step_l = 0.0;
    bool M_record_messages = false;
    double M_recover_dec = 0.0;
    double M_recover_dec_thr = 0.0;
    double M_recover_init = 0.0;
    double M_recover_min = 0.0;
    int M_recv_step = 0;
    double M_red_card_probability = 0.0;
    int M_say_coach_cnt_max = 0;
    int M_say_coach_msg_size = 0;
    int M_say_msg_size = 0;
    bool M_send_comms = false;
    int M_send_step = 0;
    int M_send_vi_step = 0;
    int M_sense_body_step = 0;
    double M_side_dash_rate = 0.0;
    int M_simulator_step = 0;
    int M_slow_down_factor = 0;
    double M_slowness_on_top_for_left_team = 0.0;
    double M_slowness_on_top_for_right_team = 0.0;
    double M_stamina_capacity = 0.0;
    double M_stamina_inc_max = 0.0;
    double M_stamina_max = 0.0;
    int M_start_goal_l = 0;
    int M_start_goal_r = 0;
    double M_stopped_ball_vel = 0.0;
    int M_synch_micro_sleep = 0;
    bool M_synch_mode = false;
    int M_synch_offset = 0;
    int M_synch_see_offset = 0;
    double M_tackle_back_dist = 0.0;
    int M_tackle_cycles = 0;
    double M_tackle_dist = 0.0;
    double M_tackle_exponent = 0.0;
    double M_tackle_power_rate = 0.0;
    double M_tackle_rand_factor = 0.0;
    double M_tackle_width = 0.0;
    bool M_team_actuator_noise = false;
    std::string M_team_l_start = {};
    std::string M_team_r_start = {};
    int M_text_log_compression = 0;
    bool M_text_log_dated = false;
    std::string M_text_log_dir = {};
    bool M_text_log_fixed = false;
    std::string M_text_log_fixed_name = {};
    bool M_text_logging = false;
    bool M_use_offside = false;
    bool M_verbose = false;
    double M_visible_angle = 0.0;
    double M_visible_distance = 0.0;
    double M_wind_ang = 0.0;
    double M_wind_dir = 0.0;
    double M_wind_force = 0.0;
    bool M_wind_none = false;
    double M_wind_rand = 0.0;
    bool M_wind_random = false;
};

}  // namespace rcsc

#endif
