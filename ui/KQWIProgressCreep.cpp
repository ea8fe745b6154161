#include "ui/KQWIProgressCreep.h"

#include "ui/CKQWIProgressBar.h"
#include "catalogue/WebInstallerData.h"

#include <algorithm>

double creepScanProgress(double shown, float real)
{
    double next = shown < real ? real : shown + 0.01;
    if (real < 1.0f)
        next = std::min(next, 0.9);
    return next;
}

uint64_t creepUpdatePercent(uint64_t shown, uint64_t real)
{
    const uint64_t next = real > shown ? real : shown + 2;
    return std::min(next, real + 90);
}

float progressBarValue(double fraction)
{
    return static_cast<float>(std::clamp(fraction, 0.0, 1.0));
}

void creepProgressBar(WebInstallerData& data, double& shown, CKQWIProgressBar& bar)
{
    float progress = 0.0f;
    if (!data.tryGetProgress(progress))
        return;
    shown = creepScanProgress(shown, progress);
    bar.value = progressBarValue(shown);
    bar.setDirty(true);
}
