// The REST service under /rest/v1: reads with embeds, inserts and upserts, updates, deletes and
// procedure calls, each in one transaction as the caller (see db.mjs).
import { asCaller } from './db.mjs';
import { ApiError, readJson, readJsonText, sendJson } from './http.mjs';
import {
  RESERVED, bodyColumns, columnOf, count, filters, orderBy, parseSelect, q, rowJson, tableOf, usedColumns,
} from './restQuery.mjs';

const OBJECT = 'application/vnd.pgrst.object+json';

function prefer(req) {
  const out = {};
  for (const part of String(req.headers.prefer || '').split(',')) {
    const [k, v] = part.trim().split('=');
    if (k) out[k] = v ?? true;
  }
  return out;
}

const wantsObject = (req) => String(req.headers.accept || '').includes(OBJECT);

/** Sends rows of jsonb text as the array or, for .single(), the one object the client asked for. */
function sendRows(req, res, status, rows, extra = {}) {
  if (wantsObject(req)) {
    if (rows.length !== 1) {
      throw new ApiError(406, 'PGRST116', 'JSON object requested, multiple (or no) rows returned',
        `The result contains ${rows.length} rows`);
    }
    return sendJson(res, status, rows[0].j, extra);
  }
  return sendJson(res, status, `[${rows.map((r) => r.j).join(',')}]`, extra);
}

function range(offset, n, total) {
  const tail = total === null ? '*' : String(total);
  return n > 0 ? `${offset}-${offset + n - 1}/${tail}` : `*/${tail}`;
}

async function read(ctx, req, res, table, params, head) {
  const values = [];
  const inners = [];
  const json = rowJson(ctx.cat, table, 't0', parseSelect(params.get('select')), 0, inners);
  const where = [...filters(table, params, values), ...inners];
  const cond = where.length ? ` where ${where.join(' and ')}` : '';
  const limit = count(params.get('limit'), 'limit');
  const offset = count(params.get('offset'), 'offset') ?? 0;
  const order = orderBy(table, params.get('order'));
  const exact = prefer(req).count === 'exact';
  const page = `${limit === null ? '' : ` limit ${limit}`}${offset ? ` offset ${offset}` : ''}`;
  const { rows, total } = await asCaller(ctx.pool, req.caller, async (db) => {
    const got = head ? [] : (await db.query(`select (${json})::text as j from public.${q(table.name)} t0${cond}${order}${page}`,
      values)).rows;
    const n = exact ? Number((await db.query(`select count(*) as n from public.${q(table.name)} t0${cond}`, values)).rows[0].n)
      : null;
    return { rows: got, total: n };
  }, { readOnly: true });
  const headers = { 'Content-Range': range(offset, head ? 0 : rows.length, total) };
  if (head) {
    res.writeHead(200, headers);
    return res.end();
  }
  return sendRows(req, res, 200, rows, headers);
}

/** Runs a writing statement; with return=representation answers its rows shaped by `select`. */
async function write(ctx, req, res, table, params, statement, values, status) {
  const representation = prefer(req)['return'] === 'representation';
  const items = representation ? parseSelect(params.get('select')) : null;
  // only the columns the answer needs come back, so a large doc is not carried for nothing
  const sql = representation ? `with w as (${statement} returning ${usedColumns(ctx.cat, table, items)
    .map((c) => `t0.${q(c)}`).join(', ')}) select (${rowJson(ctx.cat, table, 't0', items)})::text as j from w t0`
    : statement;
  const result = await asCaller(ctx.pool, req.caller, (db) => db.query(sql, values));
  const headers = { 'Content-Range': range(0, result.rowCount ?? 0, null) };
  if (!representation) {
    res.writeHead(status === 201 ? 201 : 204, headers);
    return res.end();
  }
  return sendRows(req, res, status, result.rows, headers);
}

async function insert(ctx, req, res, table, params) {
  const { value: body, text } = await readJsonText(req);
  const rows = Array.isArray(body) ? body : [body];
  if (!rows.every((r) => r && typeof r === 'object' && !Array.isArray(r))) {
    throw new ApiError(400, 'PGRST102', 'All object keys must match');
  }
  const cols = bodyColumns(table, params.get('columns'), rows);
  if (!cols.length) throw new ApiError(400, 'PGRST102', 'Nothing to insert');
  const list = cols.map(q).join(', ');
  let statement = `insert into public.${q(table.name)} as t0 (${list}) select ${list} ` +
    `from jsonb_populate_recordset(null::public.${q(table.name)}, $1::jsonb)`;
  const resolution = prefer(req).resolution;
  if (resolution === 'merge-duplicates' || resolution === 'ignore-duplicates') {
    const target = (params.get('on_conflict') || primaryKey(table)).split(',').map((s) => s.trim());
    for (const c of target) columnOf(table, c);
    const sets = cols.filter((c) => !target.includes(c)).map((c) => `${q(c)} = excluded.${q(c)}`);
    statement += ` on conflict (${target.map(q).join(', ')}) ` +
      (resolution === 'ignore-duplicates' || !sets.length ? 'do nothing' : `do update set ${sets.join(', ')}`);
  }
  return write(ctx, req, res, table, params, statement, [Array.isArray(body) ? text : `[${text}]`], 201);
}

const primaryKey = (table) => (table.columns.has('id') ? 'id' : [...table.columns.keys()][0]);

async function update(ctx, req, res, table, params) {
  const { value: body, text } = await readJsonText(req);
  if (!body || typeof body !== 'object' || Array.isArray(body)) throw new ApiError(400, 'PGRST102', 'Expected one object');
  const cols = bodyColumns(table, params.get('columns'), [body]);
  if (!cols.length) throw new ApiError(400, 'PGRST102', 'Nothing to update');
  const values = [text];
  const where = filters(table, params, values);
  // the body is parsed once; a jsonb column takes its value as it is, other columns through their type
  const sets = cols.map((c) => {
    const type = table.columns.get(c).type;
    if (type === 'jsonb') return `${q(c)} = b.v -> '${c}'`;
    if (type === 'json') return `${q(c)} = (b.v -> '${c}')::json`;
    return `${q(c)} = (jsonb_populate_record(null::public.${q(table.name)}, jsonb_build_object('${c}', b.v -> '${c}'))).${q(c)}`;
  });
  const statement = `update public.${q(table.name)} as t0 set ${sets.join(', ')} from (select $1::jsonb as v) b` +
    (where.length ? ` where ${where.join(' and ')}` : '');
  return write(ctx, req, res, table, params, statement, values, 200);
}

async function remove(ctx, req, res, table, params) {
  const values = [];
  const where = filters(table, params, values);
  const statement = `delete from public.${q(table.name)} as t0` + (where.length ? ` where ${where.join(' and ')}` : '');
  return write(ctx, req, res, table, params, statement, values, 200);
}

/** SQL for one named argument: JSON from a POST body, text from a GET query. */
function argument(arg, value, fromJson, values) {
  if (value === null) return 'null';
  if (!fromJson) {
    values.push(String(value));
    return `$${values.length}::${arg.type}`;
  }
  values.push(JSON.stringify(value));
  const p = `$${values.length}::jsonb`;
  if (arg.type === 'jsonb' || arg.type === 'json') return `${p}::${arg.type}`;
  if (arg.type.endsWith('[]')) {
    if (!Array.isArray(value)) throw new ApiError(400, '22P02', `Argument ${arg.name} must be a list`);
    return `array(select jsonb_array_elements_text(${p}))::${arg.type}`;
  }
  return `(${p} #>> '{}')::${arg.type}`;
}

async function rpc(ctx, req, res, name, params) {
  const fn = ctx.cat.functions.get(name);
  const fromJson = req.method === 'POST';
  const args = fromJson ? await readJson(req)
    : Object.fromEntries([...params].filter(([k]) => !RESERVED.has(k)));
  if (!fn || !args || typeof args !== 'object' || Array.isArray(args)
    || Object.keys(args).some((k) => !fn.inputs.some((a) => a.name === k))
    || fn.inputs.some((a) => a.required && !(a.name in args))) {
    throw new ApiError(404, 'PGRST202', `Could not find the function public.${String(name).slice(0, 64)}` +
      `(${Object.keys(args ?? {}).join(', ').slice(0, 200)}) in the schema cache`);
  }
  const hook = ctx.beforeCall?.(name, req.caller);
  if (hook) throw hook;
  const values = [];
  const call = `public.${q(fn.name)}(${fn.inputs.filter((a) => a.name in args)
    .map((a) => `${q(a.name)} => ${argument(a, args[a.name], fromJson, values)}`).join(', ')})`;
  const limit = count(params.get('limit'), 'limit');
  const offset = count(params.get('offset'), 'offset') ?? 0;
  const page = `${limit === null ? '' : ` limit ${limit}`}${offset ? ` offset ${offset}` : ''}`;
  let sql;
  if (fn.shape === 'void') sql = `select ${call}`;
  else if (!fn.set) sql = `select to_jsonb(${call})::text as j`;
  else if (fn.outName) sql = `select jsonb_build_object('${fn.outName}', _r._v)::text as j from ${call} as _r(_v)${page}`;
  else if (fn.shape === 'row') sql = `select to_jsonb(_r)::text as j from ${call} as _r${page}`;
  else sql = `select to_jsonb(_r._v)::text as j from ${call} as _r(_v)${page}`;
  const result = await asCaller(ctx.pool, req.caller, (db) => db.query(sql, values),
    { readOnly: req.method !== 'POST' });
  if (fn.shape === 'void') {
    res.writeHead(204);
    return res.end();
  }
  if (!fn.set) return sendJson(res, 200, result.rows[0].j ?? 'null');
  return sendRows(req, res, 200, result.rows, { 'Content-Range': range(offset, result.rows.length, null) });
}

/** Answers one request under /rest/v1 (`path` is the rest after it). */
export async function handleRest(ctx, req, res, path, params) {
  const rpcName = /^\/rpc\/([^/]+)$/.exec(path);
  if (rpcName) {
    if (!['GET', 'HEAD', 'POST'].includes(req.method)) throw new ApiError(405, 'PGRST117', 'Unsupported HTTP method');
    return rpc(ctx, req, res, decodeURIComponent(rpcName[1]), params);
  }
  const m = /^\/([^/]+)$/.exec(path);
  if (!m) throw new ApiError(404, 'PGRST125', 'Invalid path specified in request URL');
  const table = tableOf(ctx.cat, decodeURIComponent(m[1]));
  switch (req.method) {
    case 'GET': return read(ctx, req, res, table, params, false);
    case 'HEAD': return read(ctx, req, res, table, params, true);
    case 'POST': return insert(ctx, req, res, table, params);
    case 'PATCH': return update(ctx, req, res, table, params);
    case 'DELETE': return remove(ctx, req, res, table, params);
    default: throw new ApiError(405, 'PGRST117', 'Unsupported HTTP method');
  }
}
