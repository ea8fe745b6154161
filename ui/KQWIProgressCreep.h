#pragma once

#include <cstdint>

class CKQWIProgressBar;
class WebInstallerData;

// The progress creeps of the idle steps: the catalogue and scan bars move to the real value
// when that is ahead, else by 0.01, and stay at most 0.9 until the work is done; the update bar
// moves to the real percentage when that is ahead, else by 2, and never passes real + 90.
double creepScanProgress(double shown, float real);
uint64_t creepUpdatePercent(uint64_t shown, uint64_t real);

// A fraction as a bar's value, kept within 0 to 1.
float progressBarValue(double fraction);

// The catalogue and scan pages' bar: when the data's progress lock is free, `shown` creeps
// towards the data's progress and the bar shows it; a busy lock changes nothing, so the
// window's thread never waits for a worker.
void creepProgressBar(WebInstallerData& data, double& shown, CKQWIProgressBar& bar);
