#pragma once

struct TrackStatistics;

// Totals of the run from its former and current segments; time and averages
// only move while the distance does not shrink.
void gps_updateSpeedPaceAndKiloInfo(TrackStatistics* stats);
// Kilometre, then mile splits from the published distance and time.
void gps_updateLap(TrackStatistics* stats);
