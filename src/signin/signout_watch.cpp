#include "src/signin/signout_watch.h"
