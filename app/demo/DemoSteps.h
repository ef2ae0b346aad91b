#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "devworld/Steps.h"

// The steps of `tarlin demo` besides the development world's own (devworld/
// Steps.h). They run in order on the demo's queue, off the main thread (which
// delivers replies); each tells its part of the story and returns false on
// failure, after saying why.
namespace demo {

using devworld::EmailUser;
using devworld::Narrator;
using devworld::signInByEmail;
using devworld::Stage;

// One day of 3-byte band minutes: asleep until 07:00, then walks and a run.
std::vector<uint8_t> simulatedDay();

bool showLaunch(Stage& stage);                // the launch steps, a routed URL, one script patch taken and one refused
bool showStatisticsIdentifier(Stage& stage);  // the statistics device identifier, as start-up reads it
bool analyseDay(Stage& stage);                // one simulated day through the analysis library
bool measureBody(Stage& stage);               // a scale reading through the body-composition calculator
bool exploreBluetooth(Stage& stage);          // the band's information and the scale's clock over Bluetooth
bool fillTodayFromPhone(Stage& stage);        // before binding: today from the phone's steps, read back by day and week
bool showDayDetails(Stage& stage);  // the synchronised week as day models: a line per day in the log, a summary
bool remindFromBand(Stage& stage);  // a walk past 10,000 steps, the band's notice, the local notice and its opening
bool fetchWithBluetoothOff(Stage& stage);  // a background fetch with Bluetooth off: the reminder, answered failed
bool showTimeline(Stage& stage);           // today's home timeline in order, the goal streaks and today's missions
// The alarm list on the band: a weekday alarm added, switched off and deleted, the band's slot told after each
// step, then ten alarms refuse an eleventh.
bool setBandAlarms(Stage& stage);
bool setCallReminder(Stage& stage);  // a 10 s call delay on the band's FF0F, and the rewrite check's answer
bool showHousehold(Stage& stage);    // the owner and a second member; the weighing stored, uploaded and summarised
// The weight screen open while someone steps on the scale: the pop-up follows, steadies, is matched
// within 3 kg, stored and uploaded.
bool weighOnWeightScreen(Stage& stage);
bool showWeightCards(Stage& stage);         // the members' cards: weight, indices, bands, colours; a line each
bool registerForPush(Stage& stage);         // push registration, token, alias, topic and one notification over HTTPS
bool pushOverLongConnection(Stage& stage);  // channel 5: bind, registration over the channel, one pushed message
bool findNewCampaign(Stage& stage);         // a poll of the discovery lists finds a new campaign and announces it
bool signInToPartner(Stage& stage);  // the partner passport over TLS: password, captcha, two-step, signed profile
bool syncRunHistory(Stage& stage);   // the recorded run uploaded, pulled into a fresh store, listed by month
// The running screen: countdown, a stretch of the route, finish, save, upload, detail; told in the log
// (the story is full), a story line only on failure.
bool runOnRunningScreen(Stage& stage);
// The home screen: a walk, a pull to synchronise with the percentage on the ring, the timeline rebuilt,
// the diagnostics at the cloud, the energy bar converted; a line each.
bool pullToSyncOnHome(Stage& stage);
bool runWorkout(Stage& stage);           // a guided workout of three actions, its clips as heard, the finish reported
bool exchangeEnergy(Stage& stage);       // today's steps and run as energy, exchanged for credit on the cloud
bool upgradeBand(Stage& stage);          // the band on an older firmware takes the carried image and restarts
bool unbindBand(Stage& stage);           // the band is unbound through the cloud; the phone counts the steps
bool shareToPlatforms(Stage& stage);     // a picture shared to each social platform's stand-in, with its usage event
bool showUsageEvents(Stage& stage);      // the session's usage events, counted
bool uploadBeforeSignOut(Stage& stage);  // a profile edit waits for upload; the sign-out's check and push
bool signOut(Stage& stage);              // the login manager signs out: stores cleared, the notice, a sign-in screen
bool signInSecondUser(Stage& stage);     // another e-mail user signs in and inherits nothing
// Signed out, a first start on the screens: the partner account through the sign-in screen, the welcome page,
// the profile form's sheet and rulers, the band search skipped to the main screen.
bool firstStartOnScreens(Stage& stage);

}  // namespace demo
