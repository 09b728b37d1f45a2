// The names the REST service may use, read once from PostgreSQL's catalogue at start: tables and
// their columns, the single-column foreign keys that embeds follow, and the callable procedures.

const TABLES = `
  select c.relname as table, a.attname as column, format_type(a.atttypid, a.atttypmod) as type
  from pg_class c join pg_namespace n on n.oid = c.relnamespace
  join pg_attribute a on a.attrelid = c.oid and a.attnum > 0 and not a.attisdropped
  where n.nspname = 'public' and c.relkind in ('r', 'v') order by c.relname, a.attnum`;

const KEYS = `
  select c.conname as name, t.relname as table, a.attname as column, rt.relname as ref_table, ra.attname as ref_column
  from pg_constraint c
  join pg_class t on t.oid = c.conrelid join pg_namespace n on n.oid = t.relnamespace
  join pg_class rt on rt.oid = c.confrelid join pg_namespace rn on rn.oid = rt.relnamespace
  join pg_attribute a on a.attrelid = c.conrelid and a.attnum = c.conkey[1]
  join pg_attribute ra on ra.attrelid = c.confrelid and ra.attnum = c.confkey[1]
  where c.contype = 'f' and n.nspname = 'public' and rn.nspname = 'public' and cardinality(c.conkey) = 1`;

const FUNCTIONS = `
  select p.proname as name, p.proretset as set, format_type(p.prorettype, null) as returns,
    t.typtype as kind, p.proargnames as arg_names, p.proargmodes::text[] as arg_modes, p.pronargdefaults as defaults,
    array(select format_type(x, null) from unnest(p.proargtypes) as x) as arg_types
  from pg_proc p join pg_namespace n on n.oid = p.pronamespace join pg_type t on t.oid = p.prorettype
  where n.nspname = 'public' and p.prokind = 'f' and p.prorettype <> 'trigger'::regtype
    and (has_function_privilege('authenticated', p.oid, 'execute') or has_function_privilege('anon', p.oid, 'execute'))`;

export async function readCatalogue(db) {
  const tables = new Map();
  for (const r of (await db.query(TABLES)).rows) {
    if (!tables.has(r.table)) tables.set(r.table, { name: r.table, columns: new Map() });
    tables.get(r.table).columns.set(r.column, { name: r.column, type: r.type });
  }
  const keys = (await db.query(KEYS)).rows.map((r) => ({
    name: r.name, table: r.table, column: r.column, refTable: r.ref_table, refColumn: r.ref_column,
  }));
  const functions = new Map();
  for (const r of (await db.query(FUNCTIONS)).rows) {
    const names = r.arg_names ?? [];
    const modes = r.arg_modes ?? [];
    // input arguments come first in proargnames, in proargtypes order
    const inputs = [];
    const outputs = [];
    let k = 0;
    names.forEach((name, i) => {
      const mode = modes[i] ?? 'i';
      if (mode === 'i' || mode === 'b') inputs.push({ name, type: r.arg_types[k++] });
      else if (mode === 'o' || mode === 't') outputs.push(name);
    });
    const required = inputs.length - Number(r.defaults);
    inputs.forEach((arg, i) => { arg.required = i < required; });
    functions.set(r.name, {
      name: r.name, set: r.set, returns: r.returns, inputs,
      // one output column comes back as a plain value: it is named here to answer it as a row
      outName: outputs.length === 1 && r.returns !== 'record' ? outputs[0] : null,
      shape: r.returns === 'void' ? 'void' : (r.kind === 'c' || r.returns === 'record' || outputs.length > 0)
        ? 'row' : 'scalar',
    });
  }
  return { tables, keys, functions };
}
