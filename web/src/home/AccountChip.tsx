// The rail's account chip: the signed-in person's initial in their colours,
// a dot while an update waits, and the account menu (the site's account page,
// the problem report, signing out, the update restart and About).
import { useEffect, useRef, useState } from "react";
import { accountProfile, cloudConfigured, openUrl, signOutAccount, useSession, type AccountProfile } from "../cloud";
import { keyringPersistent } from "../cloud/secretStorage";
import { appVersion, restartToUpdate, useUpdateState } from "../store/updates";
import { personInk } from "../sheet/model";
import { openProblemReport, problemReportText } from "../ui/problemEntry";
import { siteAddress, siteHost } from "../ui/signin/legalDocs";
import { busyRestartTip, useBusy } from "../ui/useBusy";
import { usePopoverDismiss } from "../ui/usePopoverDismiss";
import { aboutEvent } from "../shell/windowEvents";

/** The chip's letter: the first letter of who, in capitals; "?" for nobody. */
export function chipLetter(who: string | null | undefined): string {
  const first = [...(who ?? "").trim()][0];
  return first ? first.toLocaleUpperCase() : "?";
}

function useProfile(userId: string | null): AccountProfile | null {
  const [profile, setProfile] = useState<AccountProfile | null>(null);
  useEffect(() => {
    let live = true;
    setProfile(null);
    if (userId)
      void accountProfile().then(
        (p) => live && setProfile(p),
        () => {},
      );
    return () => {
      live = false;
    };
  }, [userId]);
  return profile;
}

export function AccountChip() {
  const { session, loading } = useSession();
  const userId = session?.user.id ?? null;
  const profile = useProfile(userId);
  const update = useUpdateState();
  const busy = useBusy();
  const [open, setOpen] = useState(false);
  const chip = useRef<HTMLButtonElement>(null);
  const menu = useRef<HTMLDivElement>(null);
  usePopoverDismiss(open, [chip, menu], () => setOpen(false), { escape: true });

  if (!cloudConfigured || loading || !session) return null;
  const who = profile?.displayName || session.user.email || null;
  const ink = personInk(session.user.id, profile?.avatarColor ?? undefined);
  const ready = update.kind === "ready" ? update.version : null;
  const choose = (action: () => void) => () => {
    setOpen(false);
    action();
  };

  return (
    <div className="home-account">
      <button
        ref={chip}
        type="button"
        className="home-chip"
        title={`Signed in as ${who ?? "?"}`}
        aria-haspopup="menu"
        aria-expanded={open}
        style={{ background: ink.fill, color: ink.ink }}
        onClick={() => setOpen((o) => !o)}
      >
        {chipLetter(who)}
        {ready && <span className="home-chip-dot" aria-label="An update is ready" />}
      </button>
      {open && (
        <div ref={menu} className="home-account-menu" role="menu">
          <div className="home-account-who">{who}</div>
          {keyringPersistent() === false && (
            <div className="home-account-note">No keyring answered, so you stay signed in only until you quit.</div>
          )}
          <button
            type="button"
            role="menuitem"
            onClick={choose(() => void openUrl(siteAddress("/account")).catch(() => {}))}
          >
            Your account on {siteHost()}
          </button>
          <button type="button" role="menuitem" onClick={choose(openProblemReport)}>
            {problemReportText.menu}
          </button>
          <button type="button" role="menuitem" onClick={choose(() => void signOutAccount().catch(() => {}))}>
            Sign out
          </button>
          {ready && (
            <button
              type="button"
              role="menuitem"
              disabled={busy}
              title={busy ? busyRestartTip : undefined}
              onClick={choose(() => void restartToUpdate())}
            >
              Restart to update to {ready}
            </button>
          )}
          <button type="button" role="menuitem" onClick={choose(() => window.dispatchEvent(new Event(aboutEvent)))}>
            Orvane {appVersion()}
          </button>
        </div>
      )}
    </div>
  );
}
