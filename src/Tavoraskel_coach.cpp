// The coach class; see Tavoraskel_coach.h.
