#include <gtest/gtest.h>

#include "results/tests/session_history.h"
