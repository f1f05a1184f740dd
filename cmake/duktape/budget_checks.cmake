# The engine's own time check runs only between bytecode instructions, and
# only every 256K of them, so a single built-in call (a regular expression
# that backtracks, a search of a long text, a join over a huge sparse
# array) or a loop of native calls could run far past a page's time budget.
# These edits to the packaged source let the work inside built-ins count
# against the budget as instructions do, and look at the clock after every
# native call. Each edit names text that must occur in the source exactly
# as given (and as often as said); configuring fails otherwise, so a new
# Duktape version is noticed rather than built without the checks.

# Replaces `match` by `replacement` in the variable named by `variable`, which
# must hold `count` occurrences (0: any number, at least one).
function(talvenor_duktape_edit variable match replacement count)
  string(LENGTH "${${variable}}" before)
  string(LENGTH "${match}" matchLength)
  string(LENGTH "${replacement}" replacementLength)
  string(REPLACE "${match}" "${replacement}" edited "${${variable}}")
  string(LENGTH "${edited}" after)
  math(EXPR growth "${replacementLength} - ${matchLength}")
  if(growth EQUAL 0)
    message(FATAL_ERROR "duktape budget edit does not change the text: ${match}")
  endif()
  math(EXPR found "(${after} - ${before}) / ${growth}")
  if(found EQUAL 0 OR (NOT count EQUAL 0 AND NOT found EQUAL count))
    message(FATAL_ERROR "duktape budget edit found ${found} times, expected ${count}: ${match}")
  endif()
  set(${variable} "${edited}" PARENT_SCOPE)
endfunction()

# Writes the edited copy of `source` to `destination` (only when it changed,
# so that a reconfigure does not rebuild the engine).
function(talvenor_write_budgeted_duktape source destination)
  file(READ "${source}" text)

  # The charge: units of work taken from the same counter that executed
  # instructions count down; when it runs out, the budget is asked. Past
  # the budget the error is the executor's own, and the counter is left at
  # zero so that every catch point reached afterwards throws it again.
  talvenor_duktape_edit(text [==[DUK_LOCAL duk_int_t
duk__str_search_shared(]==] [==[DUK_LOCAL DUK_NOINLINE DUK_COLD void duk_talvenor_budget_check(duk_hthread *thr) {
	if (!thr->heap->creating_error && DUK_USE_EXEC_TIMEOUT_CHECK(thr->heap->heap_udata)) {
		thr->interrupt_init = 0;
		thr->interrupt_counter = 0;
		DUK_ERROR_RANGE(thr, "execution timeout");
		DUK_WO_NORETURN(return;);
	}
	thr->interrupt_init = DUK_HTHREAD_INTCTR_DEFAULT;
	thr->interrupt_counter = DUK_HTHREAD_INTCTR_DEFAULT - 1;
}

DUK_LOCAL DUK_ALWAYS_INLINE void duk_talvenor_charge(duk_hthread *thr, duk_int_t units) {
	thr->interrupt_counter -= units;
	if (DUK_UNLIKELY(thr->interrupt_counter <= 0)) {
		duk_talvenor_budget_check(thr);
	}
}

/* After a native call: a spent budget makes the next instruction stop. */
DUK_LOCAL DUK_ALWAYS_INLINE void duk_talvenor_after_native(duk_hthread *thr) {
	if (DUK_USE_EXEC_TIMEOUT_CHECK(thr->heap->heap_udata)) {
		thr->interrupt_counter = 0;
	}
}

DUK_LOCAL duk_int_t
duk__str_search_shared(]==] 1)

  # Substring searches (indexOf, replace and split with a text pattern):
  # each comparison costs up to the pattern's length.
  talvenor_duktape_edit(text
    [==[if (duk_memcmp((const void *) p, (const void *) q_start, (size_t) q_blen) == 0) {]==]
    [==[if (duk_talvenor_charge(thr, (duk_int_t) (q_blen >> 6) + 1), duk_memcmp((const void *) p, (const void *) q_start, (size_t) q_blen) == 0) {]==]
    3)

  # Property reads and writes: the loops of the array, object and JSON
  # built-ins go through them.
  talvenor_duktape_edit(text [==[DUK_STATS_INC(thr->heap, stats_getprop_all);]==]
    [==[DUK_STATS_INC(thr->heap, stats_getprop_all);
	duk_talvenor_charge(thr, 1);]==] 1)
  talvenor_duktape_edit(text [==[DUK_STATS_INC(thr->heap, stats_putprop_all);]==]
    [==[DUK_STATS_INC(thr->heap, stats_putprop_all);
	duk_talvenor_charge(thr, 1);]==] 1)

  # Regular expression steps, where backtracking makes one call exponential.
  talvenor_duktape_edit(text [==[re_ctx->steps_count++;]==] [==[re_ctx->steps_count++;
		duk_talvenor_charge(re_ctx->thr, 1);]==] 1)

  # Native calls, built-in or the host's own.
  talvenor_duktape_edit(text [==[		/* Automatic error throwing, retval check. */]==]
    [==[		duk_talvenor_after_native(thr);

		/* Automatic error throwing, retval check. */]==] 1)

  file(WRITE "${destination}.edited" "${text}")
  configure_file("${destination}.edited" "${destination}" COPYONLY)
endfunction()
