/* Duktape's configuration for this project: the packaged configuration
 * with the executor's interrupt counter turned on, so that a script can be
 * stopped when it runs past its time budget. The web view's script engine
 * answers the check (see src/platform/ui/script_context.cpp). */
#ifndef TALVENOR_DUK_CONFIG_H_INCLUDED
#define TALVENOR_DUK_CONFIG_H_INCLUDED

#include DUK_PACKAGED_CONFIG

#define DUK_USE_INTERRUPT_COUNTER
#define DUK_USE_EXEC_TIMEOUT_CHECK(udata) talvenor_script_budget_spent(udata)

#if defined(__cplusplus)
extern "C" {
#endif
duk_bool_t talvenor_script_budget_spent(void *udata);
#if defined(__cplusplus)
}
#endif

#endif
