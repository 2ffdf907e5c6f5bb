#include "src/signin/operations.h"
