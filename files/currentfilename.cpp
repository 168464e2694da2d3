#include "files/currentfilename.h"

QString CurrentFileName;
