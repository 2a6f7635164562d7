#include "framework/PDebug.h"
