/*
 * The generic text of each PARI error class.
 *
 * A Maple error carries the class of a PARI error, never its details:
 * the texts name no value, variable or position of the evaluation.  Each
 * is at most 64 characters, with no per-cent sign and no line end, since
 * the host takes it as part of a format-free error text.
 */
#include <pari/pari.h>

#include "bridge.h"

struct error_class_text {
  long error_class;
  const char *text;
};

/* The classes with an empty text carry nothing generic: their meaning is
   in the message that the raising code wrote (GP's error(), the general
   class, and PARI's report of a caught signal). */
static const struct error_class_text GENERIC_ERROR_TEXTS[] = {
    {e_SYNTAX, "syntax error"},
    {e_BUG, ""},
    {e_ALARM, "alarm interrupt"},
    {e_FILE, "error opening file"},
    {e_MISC, ""},
    {e_FLAG, "invalid flag"},
    {e_IMPL, "sorry, not yet implemented"},
    {e_ARCH, "not available on this system"},
    {e_PACKAGE, "a required package is not installed"},
    {e_NOTFUNC, "not a function in function call"},
    {e_PREC, "precision too low"},
    {e_TYPE, "incorrect type"},
    {e_DIM, "inconsistent dimensions"},
    {e_VAR, "inconsistent variables"},
    {e_PRIORITY, "incorrect variable priority"},
    {e_USER, ""},
    {e_STACK, "the PARI stack overflows !"},
    {e_STACKTHREAD, "the thread stack overflows !"},
    {e_OVERFLOW, "overflow"},
    {e_DOMAIN, "domain error"},
    {e_COMPONENT, "nonexistent component"},
    {e_MAXPRIME, "not enough precomputed primes"},
    {e_CONSTPOL, "constant polynomial"},
    {e_IRREDPOL, "not an irreducible polynomial"},
    {e_COPRIME, "elements not coprime"},
    {e_PRIME, "not a prime number"},
    {e_MODULUS, "inconsistent moduli"},
    {e_ROOTS0, "zero polynomial"},
    {e_OP, "inconsistent operation"},
    {e_TYPE2, "forbidden operation"},
    {e_INV, "impossible inverse"},
    {e_MEM, "not enough memory"},
    {e_SQRTN, "not an n-th power residue"},
    {e_FILEDESC, "invalid file descriptor"},
};

static const char TEXT_DIVISION_BY_ZERO[] = "division by zero";

/* PARI raises one class for every failed inversion; the element that
   could not be inverted tells a division by zero from the rest. */
static int is_division_by_zero(GEN error)
{
  return err_get_num(error) == e_INV && lg(error) > 3 && gequal0(gel(error, 3));
}

const char *generic_error_text(long *pari_error)
{
  GEN error = (GEN)pari_error;
  if (is_division_by_zero(error)) return TEXT_DIVISION_BY_ZERO;
  long error_class = err_get_num(error);
  for (const struct error_class_text &entry : GENERIC_ERROR_TEXTS)
    if (entry.error_class == error_class) return entry.text;
  return "";
}
