// nologin: the login shell of an account that may not be used for a session.
// It has no command name and no options; every argument is ignored.
#include "fenko/runtime.hpp"

int main() {
  fenko::startup();
  fenko::err_str("This account is currently not available.\n");
  fenko::exit(1);
}
