/* A one-shot plug-in for the tests: echoes its argument back as the string
 * result and asks the program that loaded it for the number result, through
 * a function the test program defines. Built as strict C89 to keep the
 * public header honest. */
#include "lumora_plugin.h"

/* Defined by the test program with C linkage; resolved when this is loaded. */
extern int lumoTestHostCall(const char* argument);

LUMO_PLUGIN_EXPORT int LUMO_CALL LumoPlugInMain(LumoInstance instance, LumoWindow window, const char* argument,
                                                int* result, char* resultText) {
  int i;
  (void)instance;
  (void)window;
  for (i = 0; argument[i] != '\0' && i < LUMO_RESULT_TEXT_SIZE - 1; ++i) resultText[i] = argument[i];
  resultText[i] = '\0';
  *result = lumoTestHostCall(argument);
  return 1;
}
