// One transaction per request, as the caller's role with its verified claims, so that the
// database's row rules decide what the request may read or write; database errors become API errors.
import { ApiError } from './http.mjs';

const ROLES = new Set(['anon', 'authenticated', 'service_role']);

/** Opens a transaction on `client` as `caller` ({role, claims}): the role and claims last until its end. */
export async function beginAs(client, caller, readOnly = false) {
  if (!ROLES.has(caller.role)) throw new ApiError(401, 'PGRST301', 'Unknown role');
  await client.query(readOnly ? 'begin read only' : 'begin');
  await client.query("select set_config('role', $1, true), set_config('request.jwt.claims', $2, true)",
    [caller.role, JSON.stringify(caller.claims ?? {})]);
}

/** Runs `fn(client)` in a transaction as `caller`; rolls back on any error. */
export async function asCaller(pool, caller, fn, { readOnly = false } = {}) {
  if (!ROLES.has(caller.role)) throw new ApiError(401, 'PGRST301', 'Unknown role');
  const client = await pool.connect();
  try {
    await beginAs(client, caller, readOnly);
    const out = await fn(client);
    await client.query('commit');
    return out;
  } catch (err) {
    await client.query('rollback').catch(() => {});
    throw asApiError(err, caller);
  } finally {
    client.release();
  }
}

/** HTTP status of a PostgreSQL error code, as the hosted REST service answers it. */
function statusOf(code, caller) {
  if (code === '23505' || code === '23503') return 409;
  if (code === '42501') return caller.role === 'anon' ? 401 : 403;
  if (code === '42883' || code === '42P01') return 404;
  if (/^OV\d{3}$/.test(code) || code === 'P0001') return 400;
  if (/^(22|23|42)/.test(code)) return 400;
  if (code === '25006') return 405;
  return 500;
}

export function asApiError(err, caller = { role: 'anon' }) {
  if (err instanceof ApiError) return err;
  if (err && typeof err.code === 'string' && err.severity) {
    const status = statusOf(err.code, caller);
    if (status === 500) console.error('local backend: database error', err.code, err.message);
    return new ApiError(status, err.code, err.message, err.detail ?? null, err.hint ?? null);
  }
  return err;
}
