#pragma once

#include "kit/Eventually.h"
