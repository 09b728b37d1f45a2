-- The hosted backend's database: roles, the auth and storage schemas, every table the desktop
-- application reads or writes, their row rules, the procedures it calls and the storage buckets.
-- Applied in one transaction; running it again over itself changes nothing.
begin;

create extension if not exists pgcrypto;

-- Roles: requests arrive as `authenticator` and switch to the role their token names.
do $$
begin
  if not exists (select 1 from pg_roles where rolname = 'anon') then create role anon nologin noinherit; end if;
  if not exists (select 1 from pg_roles where rolname = 'authenticated') then
    create role authenticated nologin noinherit;
  end if;
  if not exists (select 1 from pg_roles where rolname = 'service_role') then
    create role service_role nologin noinherit bypassrls;
  end if;
  if not exists (select 1 from pg_roles where rolname = 'authenticator') then
    create role authenticator login noinherit;
  end if;
end $$;
grant anon, authenticated, service_role to authenticator;

create schema if not exists auth;
create schema if not exists storage;
grant usage on schema public, auth, storage to anon, authenticated, service_role;
revoke create on schema public from public;

-- Claims of the verified token, set per request as `request.jwt.claims`.
create or replace function auth.jwt() returns jsonb language sql stable as $$
  select coalesce(nullif(current_setting('request.jwt.claims', true), ''), '{}')::jsonb
$$;
create or replace function auth.uid() returns uuid language sql stable as $$
  select nullif(auth.jwt() ->> 'sub', '')::uuid
$$;
create or replace function auth.role() returns text language sql stable as $$
  select coalesce(auth.jwt() ->> 'role', 'anon')
$$;

-- ---------------------------------------------------------------------------------------------
-- auth: accounts, sign-in material and sessions. Only the auth service (table owner) writes here.
create table if not exists auth.users (
  id uuid primary key default gen_random_uuid(),
  email text not null,
  encrypted_password text,
  email_confirmed_at timestamptz,
  last_sign_in_at timestamptz,
  raw_app_meta_data jsonb not null default '{}',
  raw_user_meta_data jsonb not null default '{}',
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);
create unique index if not exists users_email_key on auth.users (lower(email));

create table if not exists auth.identities (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null references auth.users on delete cascade,
  provider text not null,
  provider_id text not null,
  identity_data jsonb not null default '{}',
  created_at timestamptz not null default now(),
  last_sign_in_at timestamptz,
  unique (provider, provider_id)
);

create table if not exists auth.mfa_factors (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null references auth.users on delete cascade,
  friendly_name text,
  factor_type text not null default 'totp' check (factor_type = 'totp'),
  status text not null default 'unverified' check (status in ('unverified', 'verified')),
  secret text not null,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);

create table if not exists auth.mfa_challenges (
  id uuid primary key default gen_random_uuid(),
  factor_id uuid not null references auth.mfa_factors on delete cascade,
  created_at timestamptz not null default now(),
  verified_at timestamptz
);

create table if not exists auth.sessions (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null references auth.users on delete cascade,
  aal text not null default 'aal1' check (aal in ('aal1', 'aal2')),
  amr jsonb not null default '[]',
  created_at timestamptz not null default now(),
  ended_at timestamptz
);

-- Refresh tokens are kept as hashes and used once; the parent chain ties a rotation together.
create table if not exists auth.refresh_tokens (
  id bigserial primary key,
  token_hash text not null unique,
  session_id uuid not null references auth.sessions on delete cascade,
  user_id uuid not null references auth.users on delete cascade,
  revoked boolean not null default false,
  created_at timestamptz not null default now()
);

-- PKCE: an authorization code (hashed) waits here until its verifier is shown.
create table if not exists auth.flow_state (
  id uuid primary key default gen_random_uuid(),
  auth_code_hash text not null unique,
  code_challenge text not null,
  code_challenge_method text not null check (code_challenge_method in ('s256', 'plain')),
  provider text not null,
  user_id uuid not null references auth.users on delete cascade,
  created_at timestamptz not null default now(),
  used_at timestamptz
);

-- Mailed six-digit codes, hashed, valid for an hour.
create table if not exists auth.one_time_codes (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null references auth.users on delete cascade,
  code_hash text not null,
  created_at timestamptz not null default now(),
  expires_at timestamptz not null default now() + interval '1 hour',
  attempts integer not null default 0,
  used_at timestamptz
);

revoke all on all tables in schema auth from anon, authenticated;
revoke all on all sequences in schema auth from anon, authenticated;

-- ---------------------------------------------------------------------------------------------
-- public: the productions and what hangs off them.
create table if not exists public.series (
  id uuid primary key default gen_random_uuid(),
  name text not null,
  owner_id uuid not null default auth.uid() references auth.users on delete cascade,
  created_at timestamptz not null default now()
);

create table if not exists public.seasons (
  id uuid primary key default gen_random_uuid(),
  series_id uuid not null references public.series on delete cascade,
  number integer not null,
  owner_id uuid not null references auth.users on delete cascade,
  deletion_scheduled_for timestamptz,
  created_at timestamptz not null default now(),
  unique (series_id, number)
);

create table if not exists public.projects (
  id uuid primary key default gen_random_uuid(),
  name text not null default '',
  doc jsonb not null default '{}',
  doc_rev integer not null default 1,
  sheet_rev integer not null default 0,
  owner_id uuid not null references auth.users on delete cascade,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  archived_at timestamptz,
  deletion_scheduled_for timestamptz,
  episode_number integer,
  season_id uuid references public.seasons on delete cascade
);
-- rolls are large and rewritten often: lz4 compresses them several times faster than the default
alter table public.projects alter column doc set compression lz4;
create index if not exists projects_owner on public.projects (owner_id);
create index if not exists projects_updated on public.projects (updated_at desc);
create unique index if not exists projects_episode_once on public.projects (season_id, episode_number)
  where season_id is not null and episode_number is not null;

create table if not exists public.project_members (
  id uuid primary key default gen_random_uuid(),
  project_id uuid not null references public.projects on delete cascade,
  user_id uuid references auth.users on delete cascade,
  role text not null default 'reviewer',
  email text,
  display_name text,
  accepted_at timestamptz,
  created_at timestamptz not null default now(),
  unique (project_id, user_id)
);
create index if not exists project_members_user on public.project_members (user_id);

create table if not exists public.revisions (
  id uuid primary key default gen_random_uuid(),
  project_id uuid not null references public.projects on delete cascade,
  rev_id text not null,
  label text,
  roll jsonb not null default '{}',
  saved_at timestamptz not null default now(),
  saved_by uuid references auth.users on delete set null,
  unique (project_id, rev_id)
);

create table if not exists public.versions (
  id uuid primary key default gen_random_uuid(),
  project_id uuid not null references public.projects on delete cascade,
  created_by uuid references auth.users on delete set null,
  n integer not null check (n >= 1),
  doc_snapshot jsonb not null default '{}',
  doc_hash text,
  storage_path text,
  duration_seconds double precision,
  fps double precision,
  row_timecodes jsonb,
  motion jsonb,
  renditions jsonb,
  lint_findings jsonb not null default '[]',
  approved_at timestamptz,
  approval_requested_at timestamptz,
  created_at timestamptz not null default now(),
  unique (project_id, n)
);

create table if not exists public.approvals (
  id uuid primary key default gen_random_uuid(),
  version_id uuid not null references public.versions on delete cascade,
  approver_id uuid references auth.users on delete set null,
  status text not null default 'approved',
  created_at timestamptz not null default now(),
  unique (version_id, approver_id)
);

create table if not exists public.credit_verifications (
  id uuid primary key default gen_random_uuid(),
  project_id uuid not null references public.projects on delete cascade,
  season_id uuid references public.seasons on delete set null,
  block_id text not null,
  row_id text,
  email text,
  asked_name text not null default '',
  asked_role text not null default '',
  reply_by date,
  note text,
  expires_at timestamptz not null default now() + interval '30 days',
  status text not null default 'waiting' check (status in ('waiting', 'verified', 'corrected', 'not_them')),
  answered_name text,
  comment text,
  answered_at timestamptz,
  asked_by uuid references auth.users on delete set null,
  asked_by_name text,
  asked_at timestamptz not null default now(),
  token_hash text not null unique
);
create index if not exists credit_verifications_asker on public.credit_verifications (asked_by, asked_at);

create table if not exists public.staged_edits (
  id uuid primary key default gen_random_uuid(),
  project_id uuid not null references public.projects on delete cascade,
  block_id text not null,
  row_id text,
  field text not null,
  old_value text,
  new_value text,
  op text check (op is null or op in ('set', 'move', 'delete')),
  after_row_id text,
  author_id uuid references auth.users on delete set null,
  created_at timestamptz not null default now(),
  from_verification uuid references public.credit_verifications on delete set null,
  held_at timestamptz,
  held_value text,
  applied_at timestamptz
);
-- One open edit per cell: a second writer of the same cell gets 23505.
create unique index if not exists staged_edits_open_cell
  on public.staged_edits (project_id, block_id, coalesce(row_id, ''), field) where applied_at is null;
create index if not exists staged_edits_order on public.staged_edits (project_id, created_at, id);

create table if not exists public.profiles (
  id uuid primary key references auth.users on delete cascade,
  display_name text,
  email text,
  deletion_scheduled_for timestamptz,
  avatar_color integer not null default 0 check (avatar_color between 0 and 7),
  updated_at timestamptz not null default now()
);

create table if not exists public.project_sources (
  project_id uuid primary key references public.projects on delete cascade,
  sources jsonb not null default '{}',
  updated_at timestamptz not null default now()
);

create table if not exists public.legal_acceptances (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null default auth.uid() references auth.users on delete cascade,
  terms_version text not null,
  privacy_version text not null,
  surface text,
  accepted_at timestamptz not null default now()
);

create table if not exists public.comments (
  id uuid primary key default gen_random_uuid(),
  project_id uuid not null references public.projects on delete cascade,
  parent_id uuid references public.comments on delete cascade,
  author_id uuid default auth.uid() references auth.users on delete set null,
  body text not null default '',
  resolved_at timestamptz,
  deleted_at timestamptz,
  created_at timestamptz not null default now()
);
create index if not exists comments_project on public.comments (project_id);

create table if not exists public.newsletter_answers (
  user_id uuid primary key references auth.users on delete cascade,
  opt_in boolean not null,
  surface text,
  answered_at timestamptz not null default now()
);

-- ---------------------------------------------------------------------------------------------
-- Access helpers. SECURITY DEFINER so that a rule can look at membership without recursing
-- through the rules of the tables it looks at; PL/pgSQL so that their plans are kept between
-- calls (the rules call them once per row).
create or replace function public.is_owner(p_project uuid) returns boolean
language plpgsql stable security definer set search_path = public, pg_temp as $$
begin
  return exists (select 1 from public.projects where id = p_project and owner_id = auth.uid());
end $$;

create or replace function public.is_member(p_project uuid) returns boolean
language plpgsql stable security definer set search_path = public, pg_temp as $$
begin
  return public.is_owner(p_project) or exists (
    select 1 from public.project_members
    where project_id = p_project and user_id = auth.uid() and accepted_at is not null);
end $$;

create or replace function public.can_edit(p_project uuid) returns boolean
language plpgsql stable security definer set search_path = public, pg_temp as $$
begin
  return public.is_owner(p_project) or exists (
    select 1 from public.project_members
    where project_id = p_project and user_id = auth.uid() and accepted_at is not null
      and role in ('owner', 'editor'));
end $$;

create or replace function public.owns_series(p_series uuid) returns boolean
language plpgsql stable security definer set search_path = public, pg_temp as $$
begin
  return exists (select 1 from public.series where id = p_series and owner_id = auth.uid());
end $$;

-- A season or show is visible to its owner and to anyone on one of its episodes.
create or replace function public.sees_season(p_season uuid) returns boolean
language plpgsql stable security definer set search_path = public, pg_temp as $$
begin
  return exists (select 1 from public.seasons where id = p_season and owner_id = auth.uid())
    or exists (select 1 from public.projects p where p.season_id = p_season and public.is_member(p.id));
end $$;

create or replace function public.sees_series(p_series uuid) returns boolean
language plpgsql stable security definer set search_path = public, pg_temp as $$
begin
  return public.owns_series(p_series)
    or exists (select 1 from public.seasons s where s.series_id = p_series and public.sees_season(s.id));
end $$;

create or replace function public.shares_project_with(p_user uuid) returns boolean
language plpgsql stable security definer set search_path = public, pg_temp as $$
begin
  return exists (
    select 1 from public.project_members m
    where m.user_id = p_user and public.is_member(m.project_id));
end $$;

-- ---------------------------------------------------------------------------------------------
-- Triggers
create or replace function public.touch_updated_at() returns trigger language plpgsql as $$
begin
  new.updated_at := now();
  return new;
end $$;

create or replace function public.projects_revs() returns trigger language plpgsql as $$
begin
  if tg_op = 'INSERT' then
    new.doc_rev := 1;
    new.sheet_rev := 0;
  else
    -- every write of doc advances the token, whatever the writer asked for
    new.doc_rev := old.doc_rev + 1;
  end if;
  return new;
end $$;

create or replace function public.projects_owner_member() returns trigger
language plpgsql security definer set search_path = public, pg_temp as $$
begin
  insert into public.project_members (project_id, user_id, role, email, display_name, accepted_at)
  values (new.id, new.owner_id, 'owner', (select email from public.profiles where id = new.owner_id),
    (select display_name from public.profiles where id = new.owner_id), now())
  on conflict (project_id, user_id) do nothing;
  return new;
end $$;

create or replace function auth.new_user_profile() returns trigger
language plpgsql security definer set search_path = public, pg_temp as $$
begin
  insert into public.profiles (id, email, display_name)
  values (new.id, new.email, coalesce(new.raw_user_meta_data ->> 'display_name', split_part(new.email, '@', 1)))
  on conflict (id) do nothing;
  return new;
end $$;

drop trigger if exists projects_revs on public.projects;
create trigger projects_revs before insert or update of doc, doc_rev on public.projects
  for each row execute function public.projects_revs();
drop trigger if exists projects_touch on public.projects;
create trigger projects_touch before update on public.projects
  for each row execute function public.touch_updated_at();
drop trigger if exists projects_owner_member on public.projects;
create trigger projects_owner_member after insert on public.projects
  for each row execute function public.projects_owner_member();
drop trigger if exists profiles_touch on public.profiles;
create trigger profiles_touch before update on public.profiles
  for each row execute function public.touch_updated_at();
drop trigger if exists sources_touch on public.project_sources;
create trigger sources_touch before update on public.project_sources
  for each row execute function public.touch_updated_at();
drop trigger if exists users_profile on auth.users;
create trigger users_profile after insert on auth.users
  for each row execute function auth.new_user_profile();

-- ---------------------------------------------------------------------------------------------
-- Row rules: on for every table; policies are dropped and made again so the file stays idempotent.
do $$
declare t record;
begin
  for t in select schemaname, tablename from pg_tables where schemaname in ('public', 'auth', 'storage') loop
    execute format('alter table %I.%I enable row level security', t.schemaname, t.tablename);
  end loop;
  for t in select schemaname, tablename, policyname from pg_policies where schemaname = 'public' loop
    execute format('drop policy %I on %I.%I', t.policyname, t.schemaname, t.tablename);
  end loop;
end $$;

-- projects: the owner column is compared directly so that insert ... returning sees the new row
create policy projects_read on public.projects for select to authenticated
  using (owner_id = auth.uid() or public.is_member(id));
create policy projects_insert on public.projects for insert to authenticated
  with check (owner_id = auth.uid() and season_id is null);
create policy projects_update on public.projects for update to authenticated
  using (public.can_edit(id)) with check (public.can_edit(id));

create policy members_read on public.project_members for select to authenticated
  using (user_id = auth.uid() or public.is_member(project_id));
create policy members_invite on public.project_members for insert to authenticated
  with check (public.is_owner(project_id) and role <> 'owner');
create policy members_change on public.project_members for update to authenticated
  using (public.is_owner(project_id) and role <> 'owner') with check (role <> 'owner');
create policy members_leave on public.project_members for delete to authenticated
  using ((user_id = auth.uid() or public.is_owner(project_id)) and role <> 'owner');

create policy revisions_read on public.revisions for select to authenticated using (public.is_member(project_id));
create policy revisions_insert on public.revisions for insert to authenticated
  with check (public.can_edit(project_id) and saved_by = auth.uid());
create policy revisions_update on public.revisions for update to authenticated
  using (public.can_edit(project_id)) with check (public.can_edit(project_id));
create policy revisions_delete on public.revisions for delete to authenticated using (public.can_edit(project_id));

create policy versions_read on public.versions for select to authenticated using (public.is_member(project_id));
create policy versions_insert on public.versions for insert to authenticated
  with check (public.can_edit(project_id) and created_by = auth.uid());

create policy approvals_read on public.approvals for select to authenticated
  using (exists (select 1 from public.versions v where v.id = version_id));

create policy staged_read on public.staged_edits for select to authenticated using (public.is_member(project_id));
create policy staged_insert on public.staged_edits for insert to authenticated
  with check (public.is_member(project_id) and author_id = auth.uid() and applied_at is null);
create policy staged_update on public.staged_edits for update to authenticated
  using (applied_at is null and (author_id = auth.uid() or public.can_edit(project_id)))
  with check (applied_at is null);

create policy profiles_read on public.profiles for select to authenticated
  using (id = auth.uid() or public.shares_project_with(id));
create policy profiles_update on public.profiles for update to authenticated
  using (id = auth.uid()) with check (id = auth.uid());

create policy sources_read on public.project_sources for select to authenticated using (public.is_member(project_id));
create policy sources_insert on public.project_sources for insert to authenticated
  with check (public.can_edit(project_id));
create policy sources_update on public.project_sources for update to authenticated
  using (public.can_edit(project_id)) with check (public.can_edit(project_id));

create policy series_read on public.series for select to authenticated using (public.sees_series(id));
create policy series_rename on public.series for update to authenticated
  using (owner_id = auth.uid()) with check (owner_id = auth.uid());

create policy seasons_read on public.seasons for select to authenticated using (public.sees_season(id));

create policy legal_read on public.legal_acceptances for select to authenticated using (user_id = auth.uid());
create policy legal_insert on public.legal_acceptances for insert to authenticated
  with check (user_id = auth.uid());

create policy comments_read on public.comments for select to authenticated using (public.is_member(project_id));
create policy comments_insert on public.comments for insert to authenticated
  with check (public.is_member(project_id) and author_id = auth.uid());
create policy comments_update on public.comments for update to authenticated
  using (author_id = auth.uid()) with check (author_id = auth.uid());

create policy verifications_read on public.credit_verifications for select to authenticated
  using (public.is_member(project_id));

create policy newsletter_read on public.newsletter_answers for select to authenticated using (user_id = auth.uid());

-- Table and column rights. Reading is ruled by the policies; writing is narrowed per column.
revoke all on all tables in schema public from anon, authenticated;
-- anon may ask, and the rules (all written for signed-in users) answer nothing
grant select on all tables in schema public to anon, authenticated;
revoke select on public.credit_verifications from anon, authenticated;
grant select (id, project_id, season_id, block_id, row_id, email, asked_name, asked_role, reply_by, note,
  expires_at, status, answered_name, comment, answered_at, asked_by, asked_by_name, asked_at)
  on public.credit_verifications to authenticated;
grant insert (owner_id, name, doc) on public.projects to authenticated;
grant update (doc, name) on public.projects to authenticated;
grant insert (project_id, user_id, role, email, display_name), update (role, display_name),
  delete on public.project_members to authenticated;
grant insert (project_id, rev_id, label, roll, saved_at, saved_by), update (label, roll, saved_at),
  delete on public.revisions to authenticated;
grant insert (id, project_id, created_by, n, doc_snapshot, doc_hash, storage_path, duration_seconds, fps,
  row_timecodes, motion, renditions, lint_findings) on public.versions to authenticated;
grant insert (project_id, author_id, block_id, row_id, field, old_value, new_value, op, after_row_id),
  update (new_value) on public.staged_edits to authenticated;
grant update (display_name, avatar_color) on public.profiles to authenticated;
grant insert (project_id, sources), update (sources) on public.project_sources to authenticated;
grant update (name) on public.series to authenticated;
grant insert (terms_version, privacy_version, surface) on public.legal_acceptances to authenticated;
grant insert (project_id, parent_id, author_id, body), update (body, resolved_at, deleted_at)
  on public.comments to authenticated;
grant all on all tables in schema public to service_role;
grant all on all tables in schema storage to service_role;


-- ---------------------------------------------------------------------------------------------
-- Procedures. Each checks the caller itself; custom error codes travel as SQLSTATE.
create or replace function public.my_role(p_project uuid) returns text
language sql stable security definer set search_path = public, pg_temp as $$
  select case when public.is_owner(p_project) then 'owner' else (
    select role from public.project_members
    where project_id = p_project and user_id = auth.uid() and accepted_at is not null) end
$$;

create or replace function public.create_season(p_series uuid, p_series_name text, p_number integer)
returns uuid language plpgsql security definer set search_path = public, pg_temp as $$
declare v_series uuid := p_series; v_season uuid;
begin
  if auth.uid() is null then raise exception 'Sign in first.' using errcode = '42501'; end if;
  if v_series is null then
    if coalesce(btrim(p_series_name), '') = '' then
      raise exception 'A show needs a name.' using errcode = '22023';
    end if;
    insert into public.series (name, owner_id) values (btrim(p_series_name), auth.uid()) returning id into v_series;
  elsif not public.owns_series(v_series) then
    raise exception 'Only the show''s owner adds seasons.' using errcode = '42501';
  end if;
  insert into public.seasons (series_id, number, owner_id) values (v_series, p_number, auth.uid())
  returning id into v_season;
  return v_season;
end $$;

create or replace function public.add_episode(p_season uuid, p_doc jsonb, p_from uuid default null,
  p_number integer default null)
returns uuid language plpgsql security definer set search_path = public, pg_temp as $$
declare v_series uuid; v_id uuid;
begin
  select series_id into v_series from public.seasons where id = p_season;
  if v_series is null or not public.owns_series(v_series) then
    raise exception 'Only the show''s owner adds episodes.' using errcode = '42501';
  end if;
  if p_from is not null and not exists (select 1 from public.projects where id = p_from and season_id = p_season) then
    raise exception 'The episode copied from is not in this season.' using errcode = '22023';
  end if;
  insert into public.projects (name, doc, owner_id, season_id, episode_number)
  values (case when p_number is null then '' else 'Episode ' || p_number end, coalesce(p_doc, '{}'),
    auth.uid(), p_season, p_number)
  returning id into v_id;
  if p_from is not null then
    -- the team of the episode copied from comes along
    insert into public.project_members (project_id, user_id, role, email, display_name, accepted_at)
    select v_id, m.user_id, m.role, m.email, m.display_name, m.accepted_at
    from public.project_members m where m.project_id = p_from and m.role <> 'owner'
    on conflict (project_id, user_id) do nothing;
  end if;
  return v_id;
end $$;

create or replace function public.settle_staged_edits(p_project uuid, p_doc_rev integer, p_merged uuid[],
  p_hold uuid[], p_release uuid[], p_expected jsonb)
returns void language plpgsql security definer set search_path = public, pg_temp as $$
declare v_rev integer; v_changed text;
begin
  if not public.can_edit(p_project) then
    raise exception 'Only the production''s editors settle browser edits.' using errcode = '42501';
  end if;
  select doc_rev into v_rev from public.projects where id = p_project for no key update;
  if v_rev is distinct from p_doc_rev then
    raise exception 'The production changed since it was read.' using errcode = 'OV409';
  end if;
  -- an edit that closed, vanished or changed since it was shown stops the whole settle
  select string_agg(m.id::text, ',' order by m.id) into v_changed
  from unnest(coalesce(p_merged, '{}')) as m(id)
  left join public.staged_edits e on e.id = m.id and e.project_id = p_project and e.applied_at is null
  where e.id is null
     or e.new_value is distinct from (p_expected -> m.id::text ->> 'new_value')
     or coalesce(e.op, 'set') is distinct from coalesce(p_expected -> m.id::text ->> 'op', 'set')
     or e.after_row_id is distinct from (p_expected -> m.id::text ->> 'after_row_id');
  if v_changed is not null then
    raise exception 'Edits changed in the browser while they were reviewed.'
      using errcode = 'OV412', detail = v_changed;
  end if;
  update public.staged_edits set applied_at = now()
  where project_id = p_project and id = any (coalesce(p_merged, '{}')) and applied_at is null;
  update public.staged_edits set held_at = now(), held_value = new_value
  where project_id = p_project and id = any (coalesce(p_hold, '{}')) and applied_at is null;
  update public.staged_edits set held_at = null, held_value = null
  where project_id = p_project and id = any (coalesce(p_release, '{}')) and applied_at is null;
  if coalesce(cardinality(p_merged), 0) > 0 then
    update public.projects set sheet_rev = sheet_rev + 1 where id = p_project;
  end if;
end $$;

-- Reopens settled edits. A cell the browser wrote again meanwhile keeps its newer edit and is
-- returned; a browser write racing this call fails it with 23505 from the open-cell index.
create or replace function public.unsettle_staged_edits(p_project uuid, p_ids uuid[])
returns table (id uuid) language plpgsql security definer set search_path = public, pg_temp as $$
begin
  if not public.can_edit(p_project) then
    raise exception 'Only the production''s editors undo a sync.' using errcode = '42501';
  end if;
  perform 1 from public.projects p where p.id = p_project for no key update;
  return query
    select e.id from public.staged_edits e
    where e.project_id = p_project and e.id = any (p_ids) and e.applied_at is not null
      and exists (select 1 from public.staged_edits o
        where o.project_id = e.project_id and o.block_id = e.block_id
          and coalesce(o.row_id, '') = coalesce(e.row_id, '') and o.field = e.field and o.applied_at is null)
    order by e.id;
  update public.staged_edits e set applied_at = null
  where e.project_id = p_project and e.id = any (p_ids) and e.applied_at is not null
    and not exists (select 1 from public.staged_edits o
      where o.project_id = e.project_id and o.block_id = e.block_id
        and coalesce(o.row_id, '') = coalesce(e.row_id, '') and o.field = e.field and o.applied_at is null);
  update public.projects set sheet_rev = sheet_rev + 1 where projects.id = p_project;
end $$;

create or replace function public.credit_verifications_for(p_project uuid)
returns table (id uuid, project_id uuid, season_id uuid, block_id text, row_id text, email text,
  asked_name text, asked_role text, reply_by date, note text, expires_at timestamptz, status text,
  answered_name text, comment text, answered_at timestamptz, asked_by uuid, asked_by_name text,
  asked_at timestamptz)
language sql stable security definer set search_path = public, pg_temp as $$
  select v.id, v.project_id, v.season_id, v.block_id, v.row_id, v.email, v.asked_name, v.asked_role,
    v.reply_by, v.note, v.expires_at, v.status, v.answered_name, v.comment, v.answered_at, v.asked_by,
    v.asked_by_name, v.asked_at
  from public.credit_verifications v
  where public.is_member(p_project)
    and (v.project_id = p_project
      or v.season_id = (select p.season_id from public.projects p where p.id = p_project))
  order by v.asked_at, v.id
$$;

-- The site records an ask made by an editor; the daily limit counts the asker's asks.
create or replace function public.ask_credit_verification(p_project uuid, p_block text, p_row text,
  p_email text, p_name text, p_role text, p_reply_by date, p_note text, p_token_hash text)
returns uuid language plpgsql security definer set search_path = public, pg_temp as $$
declare v_id uuid;
begin
  if not public.can_edit(p_project) then
    raise exception 'Only the production''s editors ask for verification.' using errcode = '42501';
  end if;
  if (select count(*) from public.credit_verifications
      where asked_by = auth.uid() and asked_at > now() - interval '1 day') >= 300 then
    raise exception 'No more than 300 asks a day.' using errcode = 'OV429';
  end if;
  insert into public.credit_verifications (project_id, season_id, block_id, row_id, email, asked_name,
    asked_role, reply_by, note, asked_by, asked_by_name, token_hash)
  select p_project, p.season_id, p_block, p_row, p_email, coalesce(p_name, ''), coalesce(p_role, ''),
    p_reply_by, p_note, auth.uid(), (select display_name from public.profiles where id = auth.uid()), p_token_hash
  from public.projects p where p.id = p_project
  returning id into v_id;
  return v_id;
end $$;

-- The asked person answers through the link; a correction becomes a staged edit of the name.
create or replace function public.answer_credit_verification(p_token_hash text, p_status text,
  p_name text default null, p_comment text default null)
returns uuid language plpgsql security definer set search_path = public, pg_temp as $$
declare v public.credit_verifications;
begin
  select * into v from public.credit_verifications where token_hash = p_token_hash for update;
  if v.id is null or v.expires_at < now() then
    raise exception 'This link has expired.' using errcode = 'OV410';
  end if;
  if p_status not in ('verified', 'corrected', 'not_them') then
    raise exception 'Unknown answer.' using errcode = '22023';
  end if;
  update public.credit_verifications set status = p_status, answered_name = nullif(btrim(p_name), ''),
    comment = nullif(btrim(p_comment), ''), answered_at = now() where id = v.id;
  if p_status = 'corrected' and coalesce(btrim(p_name), '') <> '' then
    insert into public.staged_edits (project_id, block_id, row_id, field, old_value, new_value, from_verification)
    values (v.project_id, v.block_id, v.row_id, 'name', v.asked_name, btrim(p_name), v.id)
    on conflict (project_id, block_id, coalesce(row_id, ''), field) where applied_at is null
    do update set new_value = excluded.new_value, from_verification = excluded.from_verification;
  end if;
  return v.id;
end $$;

create or replace function public.my_newsletter()
returns table (opt_in boolean, surface text, answered_at timestamptz)
language sql stable security definer set search_path = public, pg_temp as $$
  select opt_in, surface, answered_at from public.newsletter_answers where user_id = auth.uid()
$$;

create or replace function public.set_newsletter(p_opt_in boolean, p_surface text) returns void
language plpgsql security definer set search_path = public, pg_temp as $$
begin
  if auth.uid() is null then raise exception 'Sign in first.' using errcode = '42501'; end if;
  insert into public.newsletter_answers (user_id, opt_in, surface) values (auth.uid(), p_opt_in, p_surface)
  on conflict (user_id) do update set opt_in = excluded.opt_in, surface = excluded.surface, answered_at = now();
end $$;

create or replace function public.accept_legal(p_terms text, p_privacy text, p_surface text) returns void
language plpgsql security definer set search_path = public, pg_temp as $$
begin
  if auth.uid() is null then raise exception 'Sign in first.' using errcode = '42501'; end if;
  insert into public.legal_acceptances (user_id, terms_version, privacy_version, surface)
  values (auth.uid(), p_terms, p_privacy, p_surface);
end $$;

-- A deletion waits 14 days when someone else worked on the production or signed a version off, so
-- the owner can still keep it; otherwise it goes at once (null), its files with the next purge.
create or replace function public.request_project_deletion(p_project uuid) returns timestamptz
language plpgsql security definer set search_path = public, pg_temp as $$
declare v_due timestamptz := now() + interval '14 days';
begin
  if not public.is_owner(p_project) then
    raise exception 'Only the owner deletes a production.' using errcode = '42501';
  end if;
  if not exists (select 1 from public.project_members
      where project_id = p_project and role <> 'owner' and accepted_at is not null)
    and not exists (select 1 from public.versions where project_id = p_project and approved_at is not null)
    and not exists (select 1 from public.projects p join public.seasons s on s.id = p.season_id
      where p.id = p_project and s.deletion_scheduled_for is not null) then
    delete from public.projects where id = p_project;
    return null;
  end if;
  update public.projects set deletion_scheduled_for = coalesce(deletion_scheduled_for, v_due)
  where id = p_project returning deletion_scheduled_for into v_due;
  return v_due;
end $$;

create or replace function public.cancel_project_deletion(p_project uuid) returns void
language plpgsql security definer set search_path = public, pg_temp as $$
begin
  if not public.is_owner(p_project) then
    raise exception 'Only the owner keeps a production.' using errcode = '42501';
  end if;
  update public.projects set deletion_scheduled_for = null where id = p_project;
end $$;

create or replace function public.request_season_deletion(p_season uuid) returns timestamptz
language plpgsql security definer set search_path = public, pg_temp as $$
declare v_due timestamptz := now() + interval '14 days';
begin
  if not exists (select 1 from public.seasons where id = p_season and owner_id = auth.uid()) then
    raise exception 'Only the owner deletes a season.' using errcode = '42501';
  end if;
  update public.seasons set deletion_scheduled_for = coalesce(deletion_scheduled_for, v_due)
  where id = p_season returning deletion_scheduled_for into v_due;
  update public.projects set deletion_scheduled_for = v_due
  where season_id = p_season and deletion_scheduled_for is null;
  return v_due;
end $$;

create or replace function public.cancel_season_deletion(p_season uuid) returns void
language plpgsql security definer set search_path = public, pg_temp as $$
declare v_due timestamptz;
begin
  select deletion_scheduled_for into v_due from public.seasons where id = p_season and owner_id = auth.uid();
  if not found then raise exception 'Only the owner keeps a season.' using errcode = '42501'; end if;
  update public.seasons set deletion_scheduled_for = null where id = p_season;
  update public.projects set deletion_scheduled_for = null
  where season_id = p_season and deletion_scheduled_for = v_due;
end $$;

-- Answers existence only: ids without a row, whether or not the caller may see the others.
create or replace function public.projects_gone(p_ids uuid[]) returns setof uuid
language sql stable security definer set search_path = public, pg_temp as $$
  select i from unnest(p_ids) as u(i) where not exists (select 1 from public.projects p where p.id = u.i)
$$;

-- The daily job: removes what waited its 14 days, answering the storage objects it removed.
create or replace function public.purge_due_deletions(p_now timestamptz default now())
returns table (bucket_id text, object_id uuid)
language plpgsql security definer set search_path = public, pg_temp as $$
begin
  create temp table if not exists purge_gone (id uuid) on commit drop;
  truncate pg_temp.purge_gone;
  insert into pg_temp.purge_gone
    select p.id from public.projects p
    left join public.seasons s on s.id = p.season_id
    where p.deletion_scheduled_for <= p_now or s.deletion_scheduled_for <= p_now;
  return query
    delete from storage.objects o using pg_temp.purge_gone g
    where o.bucket_id in ('pictures', 'proxies', 'source-clips') and storage.project_of(o.name) = g.id
    returning o.bucket_id, o.id;
  -- the files of productions deleted at once
  return query
    delete from storage.objects o
    where o.bucket_id in ('pictures', 'proxies', 'source-clips') and storage.project_of(o.name) is not null
      and not exists (select 1 from public.projects p where p.id = storage.project_of(o.name))
    returning o.bucket_id, o.id;
  delete from public.projects p using pg_temp.purge_gone g where p.id = g.id;
  delete from public.seasons where deletion_scheduled_for <= p_now;
end $$;

-- ---------------------------------------------------------------------------------------------
-- storage: buckets, objects (bytes live with the storage service) and who may touch them.
create table if not exists storage.buckets (
  id text primary key,
  name text not null unique,
  public boolean not null default false,
  created_at timestamptz not null default now()
);

create table if not exists storage.objects (
  id uuid primary key default gen_random_uuid(),
  bucket_id text not null references storage.buckets,
  name text not null check (name <> '' and name !~ '(^|/)\.\.?(/|$)' and name !~ '^/'),
  owner uuid default auth.uid(),
  metadata jsonb not null default '{}',
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  unique (bucket_id, name)
);
alter table storage.buckets enable row level security;
alter table storage.objects enable row level security;

-- The production an object belongs to: its first folder, when that is a production id.
create or replace function storage.project_of(p_name text) returns uuid
language sql immutable as $$
  select case when split_part(p_name, '/', 1) ~ '^[0-9a-fA-F]{8}-([0-9a-fA-F]{4}-){3}[0-9a-fA-F]{12}$'
    then split_part(p_name, '/', 1)::uuid end
$$;

create or replace function storage.can_read(p_bucket text, p_name text) returns boolean
language plpgsql stable security definer set search_path = public, pg_temp as $$
begin
  return case
    when p_bucket = 'logo-library' then true
    when p_bucket in ('pictures', 'proxies', 'source-clips')
      then coalesce(public.is_member(storage.project_of(p_name)), false)
    else false end;
end $$;

create or replace function storage.can_write(p_bucket text, p_name text) returns boolean
language plpgsql stable security definer set search_path = public, pg_temp as $$
begin
  return case
    when p_bucket in ('pictures', 'proxies', 'source-clips')
      then coalesce(public.can_edit(storage.project_of(p_name)), false)
    else false end;
end $$;

-- Source clips are written once and never replaced.
create or replace function storage.can_replace(p_bucket text, p_name text) returns boolean
language sql stable as $$
  select p_bucket <> 'source-clips' and storage.can_write(p_bucket, p_name)
$$;

drop trigger if exists objects_touch on storage.objects;
create trigger objects_touch before update on storage.objects
  for each row execute function public.touch_updated_at();

do $$
declare t record;
begin
  for t in select policyname, tablename from pg_policies where schemaname = 'storage' loop
    execute format('drop policy %I on storage.%I', t.policyname, t.tablename);
  end loop;
end $$;
create policy buckets_read on storage.buckets for select to anon, authenticated using (true);
create policy objects_read on storage.objects for select to anon, authenticated
  using (storage.can_read(bucket_id, name));
create policy objects_insert on storage.objects for insert to authenticated
  with check (storage.can_write(bucket_id, name) and owner = auth.uid());
create policy objects_update on storage.objects for update to authenticated
  using (storage.can_replace(bucket_id, name)) with check (storage.can_replace(bucket_id, name));
create policy objects_delete on storage.objects for delete to authenticated
  using (storage.can_replace(bucket_id, name));

revoke all on all tables in schema storage from anon, authenticated;
grant select on storage.buckets to anon, authenticated;
grant select on storage.objects to anon, authenticated;
grant insert (bucket_id, name, owner, metadata), update (metadata, owner), delete on storage.objects to authenticated;
grant all on all tables in schema storage to service_role;

insert into storage.buckets (id, name, public) values
  ('pictures', 'pictures', false), ('proxies', 'proxies', false),
  ('source-clips', 'source-clips', false), ('logo-library', 'logo-library', true)
on conflict (id) do nothing;

-- ---------------------------------------------------------------------------------------------
-- Who may call what: nothing by default, then the procedures a signed-in user calls.
revoke execute on all functions in schema public, auth, storage from public;
grant execute on function auth.jwt(), auth.uid(), auth.role() to anon, authenticated, service_role;
grant execute on function public.is_owner(uuid), public.is_member(uuid), public.can_edit(uuid),
  public.owns_series(uuid), public.sees_season(uuid), public.sees_series(uuid),
  public.shares_project_with(uuid), storage.project_of(text), storage.can_read(text, text),
  storage.can_write(text, text), storage.can_replace(text, text) to anon, authenticated, service_role;
grant execute on function public.my_role(uuid), public.create_season(uuid, text, integer),
  public.add_episode(uuid, jsonb, uuid, integer),
  public.settle_staged_edits(uuid, integer, uuid[], uuid[], uuid[], jsonb),
  public.unsettle_staged_edits(uuid, uuid[]), public.credit_verifications_for(uuid),
  public.ask_credit_verification(uuid, text, text, text, text, text, date, text, text),
  public.my_newsletter(), public.set_newsletter(boolean, text), public.accept_legal(text, text, text),
  public.request_project_deletion(uuid), public.cancel_project_deletion(uuid),
  public.request_season_deletion(uuid), public.cancel_season_deletion(uuid), public.projects_gone(uuid[])
  to authenticated;
grant execute on function public.answer_credit_verification(text, text, text, text) to anon, authenticated;
grant execute on function public.purge_due_deletions(timestamptz) to service_role;
grant execute on function public.touch_updated_at(), public.projects_revs() to authenticated, service_role;

commit;
