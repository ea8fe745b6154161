#include "base/KQData.h"
