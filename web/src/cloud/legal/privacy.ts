// The Privacy Policy as this version of the application carries it.
import { documentDate, legalVersions, type LegalDocument } from "./document";

export const privacyPolicy: LegalDocument = {
  slug: "privacy",
  title: "Privacy Policy",
  version: legalVersions.privacy,
  effective: documentDate,
  summary: [
    "Your productions stay on your computer. A production and its pictures go online only when you put it online.",
    "Your sign-in is kept in your computer's keyring, not in a plain file.",
    "A problem report is sent only when you press Send, and you see what it holds first.",
    "There is no tracking, no advertising and no analytics in the application.",
    "We keep your account details and what you put online to run the service, and delete them when you ask.",
  ],
  sections: [
    {
      id: "who",
      title: "1. Who we are",
      blocks: [
        "This policy explains what information the Orvane application and its online service keep, where, and why. Orvane is responsible for the information the service keeps.",
        'The Terms of Service use the words "application" and "service" in the same sense as here.',
      ],
    },
    {
      id: "on-your-computer",
      title: "2. What stays on your computer",
      blocks: [
        "Productions, their revisions, style templates, pictures, fonts you use and renders are kept in the application's data folder and in the folders you choose. We never see them unless you put a production online.",
        "Reading a spreadsheet, a PDF or a picture, including text recognition, happens on your computer. Nothing you drop in is sent anywhere to be read.",
        "When you look up a name in your contacts, the application reads your address book on your computer; only the addresses you choose to send a verification to leave it.",
      ],
    },
    {
      id: "online",
      title: "3. What goes online, and when",
      blocks: [
        "Nothing goes online by itself. When you put a production online, the service keeps:",
        {
          list: [
            "the production: its name, its credits and their layout, its revisions and, for a series, its season and episode;",
            "the pictures the production uses, such as logos;",
            "review versions you publish, with their video;",
            "comments, suggested edits, sign-offs and credit verifications made by you or by the people you invite;",
            "source clips you attach to a credit.",
          ],
        },
        "While a production is online, the application keeps it in step with the service, so changes you make are sent, at most once a minute.",
      ],
    },
    {
      id: "account",
      title: "4. Your account",
      blocks: [
        "For an account we keep your email address, a display name if you give one, the colour of your initial, when you signed up and signed in, and your password in a form that cannot be read back. If you add a second factor, we keep what is needed to check its codes.",
        "If you sign in with Google, Google tells us your email address and that it is yours. We do not receive your Google password.",
        "We also keep which version of these documents you accepted and when, and your answer to the product-news question.",
      ],
    },
    {
      id: "sign-in",
      title: "5. Signing in on this computer",
      blocks: [
        "After you sign in, the application keeps your session in your desktop's keyring (the Secret Service), so that you stay signed in. Where no keyring is available, it keeps the session in memory only, and you are signed out when you quit.",
        "Signing out removes the session from this computer.",
      ],
    },
    {
      id: "problem-reports",
      title: "6. Problem reports",
      blocks: [
        "A problem report is sent only when you write one and press Send. It holds what you write, your email address if you give it, and, when you leave it attached, a short plain-text note of the application's and system's versions, the open production's output settings and the recent error messages. You can read the note before sending.",
        "We use reports only to answer you and to fix the application.",
      ],
    },
    {
      id: "network",
      title: "7. Other connections the application makes",
      blocks: [
        {
          table: {
            head: ["Connection", "What it sends", "When"],
            rows: [
              [
                "Update check",
                "The application's version; like any connection, your network address",
                "At start and every six hours",
              ],
              ["Logo library", "A request for the list and the logos you view", "When you open the logo library"],
              ["Online service", "Your session and the productions you put online", "Only while you are signed in"],
            ],
          },
        },
        "The application does not load web pages, fonts or scripts from elsewhere: everything it shows is built into it.",
      ],
    },
    {
      id: "no-tracking",
      title: "8. No tracking",
      blocks: [
        "The application contains no analytics, advertising or tracking code, and it does not record how you use it. The service does not use your information for advertising and does not sell it.",
      ],
    },
    {
      id: "sharing",
      title: "9. Who else sees it",
      blocks: [
        "People you invite to a production see it as far as their role allows. People named in a credit you send for verification see that credit.",
        "We use providers to host the service's database and files and to send email. They process information only on our instructions, under contracts that require them to protect it.",
        "We disclose information to authorities only when the law requires it, and we tell you unless the law forbids that.",
      ],
    },
    {
      id: "retention",
      title: "10. How long it is kept",
      blocks: [
        {
          list: [
            "A production online: until you delete it; deletion waits 14 days, so it can be kept, then it is removed.",
            "Your account: until you delete it; deletion waits as the account page says, then your account details are removed.",
            "Problem reports: as long as needed to answer you and fix the fault, and no longer than two years.",
            "Backups: removed on a rolling schedule within 35 days.",
          ],
        },
      ],
    },
    {
      id: "rights",
      title: "11. Your choices and rights",
      blocks: [
        "You can see and change your account details on the account page, take a production off the service, and delete your account. You can ask us for a copy of what we keep about you, to correct it, to delete it, or to stop using it, and you can complain to your data protection authority.",
        "The legal grounds we rely on are the agreement with you (to run the service), your consent (product news, which you can turn off at any time), and our legitimate interest in keeping the service safe.",
      ],
    },
    {
      id: "security",
      title: "12. Security",
      blocks: [
        "Connections to the service are encrypted. Access to every production is checked on the server for each request. The application carries no secret key of the service.",
        "No system is perfectly secure. If a breach affects your information, we tell you and the authorities as the law requires.",
      ],
    },
    {
      id: "changes",
      title: "13. Changes and contact",
      blocks: [
        "When this policy changes, it gets a new version number and date, and the application asks you to accept it before you carry on.",
        "Ask us anything about your information through the contact page of the web site or Report a Problem in the application.",
      ],
    },
  ],
};
