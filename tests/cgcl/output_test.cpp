#include "cgcl_support.h"
