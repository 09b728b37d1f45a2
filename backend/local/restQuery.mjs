// Turns the REST query language the client library sends (select with embeds, filters, order,
// offset and limit) into SQL. Identifiers come only from the catalogue; every value is a parameter.
import { ApiError } from './http.mjs';

const NAME = /^[A-Za-z_][A-Za-z0-9_]*$/;
export const RESERVED = new Set(['select', 'order', 'limit', 'offset', 'columns', 'on_conflict']);

export const q = (name) => `"${name}"`;

const bad = (message, details = null) => new ApiError(400, 'PGRST100', message, details);

export function tableOf(cat, name) {
  const t = NAME.test(name) ? cat.tables.get(name) : undefined;
  if (!t) throw new ApiError(404, 'PGRST205', `Could not find the table 'public.${name}' in the schema cache`);
  return t;
}

export function columnOf(table, name) {
  if (!NAME.test(name) || !table.columns.has(name)) {
    throw new ApiError(400, '42703', `column ${table.name}.${String(name).slice(0, 64)} does not exist`);
  }
  return table.columns.get(name);
}

/** Splits at commas outside parentheses and double quotes. */
function splitTop(text) {
  const out = [];
  let depth = 0;
  let quoted = false;
  let cur = '';
  for (const ch of text) {
    if (ch === '"') quoted = !quoted;
    if (!quoted && ch === '(') depth++;
    if (!quoted && ch === ')') depth--;
    if (depth < 0) throw bad('"failed to parse select parameter"', 'unbalanced parentheses');
    if (ch === ',' && depth === 0 && !quoted) {
      out.push(cur);
      cur = '';
    } else cur += ch;
  }
  if (depth !== 0 || quoted) throw bad('"failed to parse select parameter"', 'unbalanced parentheses');
  out.push(cur);
  return out.map((s) => s.trim()).filter((s) => s !== '');
}

/** Parses a select list into items: {star} | {column, key} | {embed, key, hint, items}. */
export function parseSelect(text) {
  const items = [];
  for (const part of splitTop(text || '*')) {
    if (part === '*') {
      items.push({ star: true });
      continue;
    }
    const m = /^(?:([A-Za-z_][A-Za-z0-9_]*):)?([A-Za-z_][A-Za-z0-9_]*)(?:!([A-Za-z_][A-Za-z0-9_]*))?(?:\((.*)\))?$/s
      .exec(part);
    if (!m) throw bad(`"failed to parse select parameter (${part.slice(0, 80)})"`);
    const [, alias, name, hint, inner] = m;
    if (inner !== undefined) items.push({ embed: name, key: alias || name, hint, items: parseSelect(inner) });
    else if (hint) throw bad(`"failed to parse select parameter (${part.slice(0, 80)})"`);
    else items.push({ column: name, key: alias || name });
  }
  return items;
}

/** The foreign key joining `parent` and the embedded table, and which side holds it. */
function relation(cat, parent, embedName, hint) {
  const child = tableOf(cat, embedName);
  const fits = (k) => !hint || hint === 'inner' || hint === k.name || hint === k.column;
  const toOne = cat.keys.filter((k) => k.table === parent.name && k.refTable === child.name && fits(k));
  const toMany = cat.keys.filter((k) => k.refTable === parent.name && k.table === child.name && fits(k));
  const found = [...toOne.map((k) => ({ k, many: false })), ...toMany.map((k) => ({ k, many: true }))];
  if (found.length !== 1) {
    throw new ApiError(400, found.length ? 'PGRST201' : 'PGRST200',
      found.length ? `Could not embed because more than one relationship was found for '${parent.name}' and '${child.name}'`
        : `Could not find a relationship between '${parent.name}' and '${child.name}' in the schema cache`);
  }
  return { child, inner: hint === 'inner', ...found[0] };
}

/** SQL for a jsonb object of one row of `table` under `alias`, as the select items ask. */
export function rowJson(cat, table, alias, items, depth = 0, inners = []) {
  if (depth > 4) throw bad('Embeds nest too deep');
  const pairs = [];
  for (const it of items) {
    if (it.star) {
      for (const c of table.columns.keys()) pairs.push(`'${c}', ${alias}.${q(c)}`);
    } else if (it.column) {
      columnOf(table, it.column);
      pairs.push(`'${it.key}', ${alias}.${q(it.column)}`);
    } else {
      const { child, k, many, inner } = relation(cat, table, it.embed, it.hint);
      const a = `t${depth + 1}_${pairs.length}`;
      const inside = rowJson(cat, child, a, it.items, depth + 1);
      const on = many ? `${a}.${q(k.column)} = ${alias}.${q(k.refColumn)}`
        : `${a}.${q(k.refColumn)} = ${alias}.${q(k.column)}`;
      const from = `from public.${q(child.name)} ${a} where ${on}`;
      pairs.push(many ? `'${it.key}', coalesce((select jsonb_agg(${inside}) ${from}), '[]'::jsonb)`
        : `'${it.key}', (select ${inside} ${from})`);
      if (inner && depth === 0) inners.push(`exists (select 1 ${from})`);
    }
  }
  const chunks = [];
  for (let i = 0; i < pairs.length; i += 40) chunks.push(`jsonb_build_object(${pairs.slice(i, i + 40).join(', ')})`);
  return chunks.length ? chunks.join(' || ') : `'{}'::jsonb`;
}

/** The columns of `table` a select list reads, embeds' join columns included. */
export function usedColumns(cat, table, items) {
  const out = new Set();
  for (const it of items) {
    if (it.star) for (const c of table.columns.keys()) out.add(c);
    else if (it.column) out.add(columnOf(table, it.column).name);
    else {
      const { k, many } = relation(cat, table, it.embed, it.hint);
      out.add(many ? k.refColumn : k.column);
    }
  }
  return [...out];
}

/** Items of an in.(...) list; an item that starts with a double quote keeps commas and parentheses. */
function parseList(text) {
  const m = /^\((.*)\)$/s.exec(text);
  if (!m) throw bad('"failed to parse filter (in)"', 'an in filter needs a list in parentheses');
  const src = m[1];
  const out = [];
  let i = 0;
  while (src !== '' && i <= src.length) {
    let item = '';
    if (src[i] === '"') {
      for (i++; i < src.length && src[i] !== '"'; i++) item += src[i] === '\\' && i + 1 < src.length ? src[++i] : src[i];
      if (src[i] !== '"') throw bad('"failed to parse filter (in)"', 'unclosed quote');
      i++;
      if (i < src.length && src[i] !== ',') throw bad('"failed to parse filter (in)"', 'text after a quoted item');
    } else {
      const comma = src.indexOf(',', i);
      item = src.slice(i, comma < 0 ? src.length : comma).trim();
      i = comma < 0 ? src.length : comma;
    }
    out.push(item);
    i++;
  }
  return out;
}

const COMPARE = { eq: '=', neq: '<>', gt: '>', gte: '>=', lt: '<', lte: '<=', like: 'like', ilike: 'ilike' };
const IS = { null: 'null', true: 'true', false: 'false', unknown: 'unknown' };

/** WHERE conditions for the filter parameters of a request over `table` under alias t0. */
export function filters(table, params, values) {
  const where = [];
  for (const [key, raw] of params) {
    if (RESERVED.has(key)) continue;
    if (key === 'or' || key === 'and' || key.includes('.')) throw bad(`"failed to parse filter (${key})"`,
      'logic trees and filters on embedded tables are not served here');
    columnOf(table, key);
    let expr = raw;
    let negate = false;
    if (expr.startsWith('not.')) {
      negate = true;
      expr = expr.slice(4);
    }
    const dot = expr.indexOf('.');
    const op = dot < 0 ? expr : expr.slice(0, dot);
    const value = dot < 0 ? '' : expr.slice(dot + 1);
    const col = `t0.${q(key)}`;
    let cond;
    if (op in COMPARE) {
      values.push(op.endsWith('like') ? value.replaceAll('*', '%') : value);
      cond = `${col} ${COMPARE[op]} $${values.length}`;
    } else if (op === 'is') {
      if (!(value.toLowerCase() in IS)) throw bad(`"failed to parse filter (${op}.${value.slice(0, 40)})"`);
      cond = `${col} is ${IS[value.toLowerCase()]}`;
    } else if (op === 'in') {
      values.push(parseList(value));
      cond = `${col} = any ($${values.length})`;
    } else {
      throw bad(`"failed to parse filter (${op.slice(0, 40)})"`, 'unknown operator');
    }
    where.push(negate ? `not (${cond})` : cond);
  }
  return where;
}

export function orderBy(table, text) {
  if (!text) return '';
  const terms = text.split(',').map((term) => {
    const [name, ...mods] = term.trim().split('.');
    columnOf(table, name);
    let sql = `t0.${q(name)}`;
    for (const m of mods) {
      if (m === 'asc' || m === 'desc') sql += ` ${m}`;
      else if (m === 'nullsfirst' || m === 'nullslast') sql += ` nulls ${m.slice(5)}`;
      else throw bad(`"failed to parse order (${term.slice(0, 60)})"`);
    }
    return sql;
  });
  return ` order by ${terms.join(', ')}`;
}

export function count(text, name) {
  if (text === undefined || text === null || text === '') return null;
  if (!/^\d{1,9}$/.test(text)) throw bad(`"failed to parse ${name} parameter (${String(text).slice(0, 20)})"`);
  return Number(text);
}

/** Column names of a `columns` parameter ("a","b") or of the body's keys, checked against the table. */
export function bodyColumns(table, param, rows) {
  const names = param
    ? param.split(',').map((s) => s.trim().replace(/^"(.*)"$/, '$1'))
    : [...new Set(rows.flatMap((r) => Object.keys(r)))];
  for (const n of names) columnOf(table, n);
  return names;
}
