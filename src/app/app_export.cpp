// The shared library App is made of the static layers it links; this file
// only gives the library a translation unit of its own.
#include "app/bootstrap_app.h"
